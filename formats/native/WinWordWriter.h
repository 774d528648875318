#pragma once
// The DOC writer: a document, or a range of it, as a Word 97-2003 binary
// document built in memory and handed to the saving frame's output, so that a
// failed save leaves the previous file as it was.
#include <cstddef>
#include <cstdint>
#include <vector>

class TDocSaver;

// 0 on success, 2 when an error ended the writing.
uint8_t WriteDoc(TDocSaver& saver);
// Makes WriteDoc the frame's DOC writer.
void RegisterDocWriter();

// Office drawing record: a header (version and instance, type, length), the
// record's own bytes, then its child records.
class TEscherRecord {
public:
    TEscherRecord(uint16_t verInst, uint16_t type) : VerInst(verInst), Type(type) {}
    ~TEscherRecord();
    TEscherRecord(const TEscherRecord&) = delete;
    TEscherRecord& operator=(const TEscherRecord&) = delete;

    uint16_t VerInst;
    uint16_t Type;
    uint32_t Length = 0;
    std::vector<uint8_t> Data;

    TEscherRecord* AddChild(uint16_t verInst, uint16_t type);
    // A property entry (FOPTE); the instance counts the properties.
    void AddProperty(uint16_t id, uint32_t value);
    int64_t TotalSize() const;
    void WriteTo(std::vector<uint8_t>& out);
    int Count() const { return int(FChildren.size()); }
    TEscherRecord* Child(int i) const { return FChildren[size_t(i)]; }

private:
    std::vector<TEscherRecord*> FChildren;
};
