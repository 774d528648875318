#pragma once
// The document dispatcher: the single owner of the open documents (at most
// 100). It opens files (documents, and pictures as new documents), makes
// new documents from templates, activates, reverts and closes documents,
// and knows the active one.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TDoc;
class TDocProject;
struct TFastNavigationSlot;
struct TReturnPoint;
struct TSideBySideState;

constexpr int32_t MaxOpenDocuments = 100;

// Shell state flags of the open-document road.
enum : uint16_t {
    ssStartupOpening = 0x1,
    ssOpeningFile = 0x2,
    ssReopeningReloadList = 0x4,
    ssNextOpenReadOnly = 0x8,
    ssLoadingTemplate = 0x20,
    ssLoadingProject = 0x400,
    ssSideBySide = 0x800,
    ssLimitLifted = 0x8000,
};

// Flags of OpenDocument.
enum : uint32_t { odOrdinary = 0x1, odSafeCopy = 0x2, odNoRecent = 0x4 };

class TDocDispatcher {
public:
    TDocDispatcher();
    ~TDocDispatcher();
    TDocDispatcher(const TDocDispatcher&) = delete;
    TDocDispatcher& operator=(const TDocDispatcher&) = delete;

    bool OpenFile(const std::u16string& path);
    bool OpenDocument(const std::u16string& path, int32_t format, uint32_t flags);
    bool NewDocument(const std::u16string& templateName, int32_t format, bool fromTemplate);
    // Frees the document; with destroy its window goes at once, else the
    // window frees itself after the message it is handling.
    void CloseDocument(TDoc* doc, bool destroy);
    // Shows a document made for the list in its window and appends it.
    void AddAndShow(TDoc* doc);
    // The files of a drop: mode 0 opens each while the limit lets it; the
    // other modes insert into the target document (the editing unit's part).
    void DropFiles(const std::vector<std::u16string>& drop, int mode);
    // A picture file becomes a new document named after it.
    bool OpenPictureAsDocument(const std::u16string& path);

    std::vector<TDoc*> OpenDocs;      // in open order
    std::vector<TDoc*> SelectedDocs;
    std::vector<std::u16string> DeniedAccess;
    int32_t CreationCounter = 0;
    // The state flags of the open-document road (ss...).
    uint16_t StateFlags = 0;
    TDoc* ActiveDoc = nullptr;
    // The open project (Projects.h), if any.
    std::unique_ptr<TDocProject> Project;
    // Where "go back" returns after a fast-navigation jump (ReturnPoint.h).
    std::unique_ptr<TReturnPoint> ReturnPoint;
    // The ten fast-navigation places (FastNav.h).
    std::unique_ptr<std::array<TFastNavigationSlot, 10>> FastNavSlots;
    // The pair viewed side by side (SideBySide.h).
    std::unique_ptr<TSideBySideState> SideBySide;
};

TDocDispatcher* GetDocDispatcher();
// Made by the program block after the main window; freed at shut-down.
TDocDispatcher* CreateDocDispatcher();
void FreeDocDispatcher();
// The dispatcher's state flags (ss...); none without a dispatcher.
uint16_t ShellStateFlags();
// The dispatcher's state flags to change; makes the dispatcher when there is none.
uint16_t& ShellStateFlagsToChange();

TDoc* GetActiveDoc();
void SetActiveDoc(TDoc* doc);
// The open document with that path (case-insensitive); with normalise the
// path is made absolute first. Searched from the last opened.
TDoc* FindOpenDoc(const std::u16string& path, bool normalise);
bool IsDocOpen(const std::u16string& path);
TDoc* FindDocById(int32_t id);
// True while fewer than 100 documents are open (or the limit is lifted);
// else the message and false.
bool CheckDocumentLimit();
// The open documents' safe copies outlive them (a close nobody was asked about).
void KeepSafeCopiesOfOpenDocuments();
// Frees a document made for an open or a new document that did not happen.
void FreeUnopenedDoc(TDoc* doc);
// The absolute, canonical form of a path for comparisons.
std::u16string ExpandDocPath(const std::u16string& path);

// Puts a path at the top of the recent-documents list (trimmed to the
// history length) and has the menu's list rebuilt.
void AddRecentDocument(const std::u16string& path);
// What the dispatcher answers to the document and file layers: the recent
// list, a document being freed, a changed modified flag, the template
// chooser and its option.
void InstallDocDispatcherHooks();
