#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Marks of a document that the opening and saving frame keeps with it
// (formats/native/DocIO.h gives them, made on first use).
struct TDocFileState {
    bool Loading = false;
    bool WorkingCopy = false;
    bool OpenedReadOnlyByRequest = false;
    bool SuppressOpenError = false;
    bool FailOnWrongFormat = false;   // fail silently on a wrong format
    bool CompleteLastPar = false;
    bool AcceptFinalCellEnd = false;
    bool PropertiesOnly = false;
    bool AskUtf16 = false;
    bool SkipIndexFields = false;
    bool AcceptedFormatLoss = false;
    bool FormatConfirmed = false;
    bool NewDocument = true;
    bool SelectionCopy = false;       // a scratch copy of a selection being written
    bool SaveAllLists = false;
    bool WritingSafeCopy = false;
    bool WritingBackup = false;
    bool PreviewPanel = false;
    bool OwnViewSettings = false;     // the document keeps its own view settings
    bool SettingStore = false;        // saved into a setting or program store: always compact
    uint8_t LineEnds = 0;
    int64_t FileSizeAtOpening = 0;
    int64_t LastBackupTime = 0;      // seconds since the epoch; 0 none yet
    int32_t SaveCounter = 0;
    bool SavingCopy = false;
    bool CallerChoseFilter = false;
    bool PropertiesNotOffered = true; // properties are offered before the first save
    std::u16string ReadOnlyDenied;    // path added to the denied list
    std::string Password;             // protected password of an encrypted document
    // Bookmark names that content read into this document must not take (those of
    // the document it goes into).
    std::vector<std::u16string> ReservedBookmarkNames;
};
