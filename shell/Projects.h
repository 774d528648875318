#pragma once
// Document projects: a small text file (".sdpr") listing the documents of a
// piece of work, one per line, with the active one marked "*" and read-only
// ones ending in "!r". Opening a project closes the open documents and opens
// the listed ones; the file is written again only when its content changes.
#include <string>
#include <vector>

class TDoc;

struct TProjectLine {
    std::u16string Path;
    bool Active = false;
    bool ReadOnly = false;
};

constexpr size_t MaxProjectLines = 100;

// ASCII without a mark, else UTF-8 with the byte-order mark; CR LF between lines.
std::string EncodeProject(const std::vector<TProjectLine>& lines);
// False when a control byte makes the file invalid. At most the first 100
// lines; a path without folder lies in the project file's folder.
bool DecodeProject(const std::string& bytes, const std::u16string& projectPath, std::vector<TProjectLine>& lines);
bool IsProjectFileName(const std::u16string& path);

class TDocProject {
public:
    explicit TDocProject(std::u16string path) : Path(std::move(path)) {}
    std::u16string Path;
    // The file's bytes; false after the message when it cannot be read.
    bool ReadFile(const std::u16string& path, std::string& bytes);
    // True when the file holds the open documents' list afterwards; an
    // unchanged list leaves the file untouched.
    bool WriteFile(const std::u16string& path);
};

// Project lines of the given documents in their order: the Darido Zoda and
// documents without a file on disk are left out, none is marked read-only.
std::vector<TProjectLine> SelectedDocumentLines(const std::vector<TDoc*>& docs);
// Saves the selected documents' list as a new project file after the project
// dialog, saving never-saved ones first; the open project stays open.
bool SaveSelectedAsProject();

// The open project, or null.
TDocProject* CurrentProject();
// Opens a project file (closing the open documents first); false when nothing changed.
bool OpenProject(const std::u16string& path);
// Writes the open project at program close; false keeps the program open.
bool WriteCurrentProject();
void CloseCurrentProject();
// The lines the open documents give (new, clipboard-bank and vanished restored documents are left out).
std::vector<TProjectLine> OpenDocumentLines();
// The file band's project slots.
void InstallProjects();
