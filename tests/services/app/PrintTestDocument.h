#pragma once
// A document for the print dialog tests, made in a unit of its own: the
// dialog tests include the form headers, whose names clash with those of
// the document headers.
class TDoc;

// A new document of pages holding one word each, laid out, with the
// services laying out needs; the destructor frees both.
class TPrintTestDocument {
public:
    explicit TPrintTestDocument(int pages);
    ~TPrintTestDocument();
    TPrintTestDocument(const TPrintTestDocument&) = delete;
    TPrintTestDocument& operator=(const TPrintTestDocument&) = delete;
    TDoc* Doc = nullptr;
    int Pages() const;

private:
    struct TServices;
    TServices* FServices = nullptr;
};
