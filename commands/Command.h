#pragma once
// The command manager: every user action is a numeric command id, and this
// is the one place that names it, hints it, tells its check state and
// availability, and runs it. Menus, toolbars, hot keys and dialogs hold only
// ids and call in here.
#include <cstdint>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>


class TAutoList;
class TDoc;
class THotKeyManager;
class TMainMenu;
class TMenuItem;
struct TAvailabilityState;

// Band edges of the plain command ids; each band has one executor.
enum class TCommandBand : uint8_t {
    File,      // 100-2999
    Edit,      // 3000-5999
    View,      // 6000-8999
    Paragraph, // 9000-11999
    Font,      // 12000-14999
    Object,    // 15000-17999
    Window,    // 90000-92999
    Help,      // 100000-102999
    None,
};
constexpr int CommandBandCount = 8;

// The band an id belongs to, or None (ids that run no executor).
TCommandBand BandOfCommand(int32_t id);

// A band's executor receives every available id of its band unchanged.
using TBandExecutor = void (*)(int32_t id);
// Parameterised ids (200000-217999) go to the routine of their band of 3000.
using TParamBandExecutor = void (*)(int32_t id, const void* param);

// Each band's unit registers its executor once at start-up; until then the
// band's ids run nothing. Passing null unregisters.
void RegisterBandExecutor(TCommandBand band, TBandExecutor executor);
TBandExecutor GetBandExecutor(TCommandBand band);
// bandStart is one of 200000, 203000, 206000, 209000, 212000, 215000.
void RegisterParamBandExecutor(int32_t bandStart, TParamBandExecutor executor);
TParamBandExecutor GetParamBandExecutor(int32_t bandStart);

// Check state of a command.
enum : uint8_t { csUnchecked = 0, csChecked = 1, csMixed = 2 };

// Flags of GetCommandName.
enum : uint32_t { cnWithHotKey = 1, cnEmptyWhenUnnamed = 2, cnWithCategory = 4 };

// The command layer's state bits (TCommandManager::StateFlags). The file
// formats keep their own program-state word whose bits mean other things, so
// the command layer's bits live in a word of their own.
enum : uint32_t {
    csfClipboardChanged = 0x1,    // read the clipboard's contents again
    csfFavoritesChanged = 0x20,   // rebuild the Favorites menu
    csfRecentChanged = 0x40,      // rebuild the recent-documents menu
    csfWindowListChanged = 0x80,  // rebuild the window list
    csfFromPopupMenu = 0x100,     // the running command came from a popup menu
    csfApplyingPaletteItem = 0x20000, // a Format Palette item is applied through the brush command
    csfInitial = 0xE1,
};

// Mouse tools of TCommandManager::MouseToolMode that the selection unit does
// not name.
constexpr uint8_t mtMagnifyingGlass = 3, mtPickNewFormat = 6;


// The commands that act on the Format Brush's formats while it is on.
bool IsFormatBrushCommand(int32_t id);
// 4537 stands for 4531 and 5301 for 5300.
int32_t CommandAlias(int32_t id);

class TCommandManager {
public:
    TCommandManager();
    ~TCommandManager();

    // Runs one plain command: hides the typing popups, ends the target's
    // temporary show, and hands an available id to its band's executor. The
    // user's activity is noted whether the command ran or not. True when an
    // executor ran it.
    bool Execute(int32_t id);

    // Flags cnWithHotKey, cnEmptyWhenUnnamed, cnWithCategory.
    void GetCommandName(int32_t id, uint32_t flags, std::u16string& name);
    std::u16string GetCommandName(int32_t id, uint32_t flags = 0);

    // Whether the clipboard holds pasteable data, and its table shape (255
    // none, 1 columns, 2 and 3 rows or cells); kept by the paste rule.
    bool ClipboardHasData = false;
    uint8_t ClipboardTableShape = 255;
    // The innermost command being run, 0 between commands: a missing dialog
    // names the command that asked for it.
    int32_t Running = 0;
    // The command layer's state bits (csf...).
    uint32_t StateFlags = csfInitial;
    // The active mouse tool (mtNone ... of the selection unit, and the two
    // above): commands 700-706 select mode id - 700.
    uint8_t MouseToolMode = 0;
    // The browse target of 4225 and 4226 (0 find ... 12 table).
    uint8_t BrowseTarget = 0;
    // Overwrite when set; one switch for the whole program.
    bool InsertModeOverwrite = false;
    // The table-selection kind of the selection being copied (255 none).
    uint8_t CopiedTableSelectionKind = 255;
    // The documents pushed as command targets, the current one last.
    std::vector<TDoc*> PushedTargets;
    // The executor registered for each band and each parameter band.
    TBandExecutor BandExecutors[CommandBandCount] = {};
    TParamBandExecutor ParamBandExecutors[6] = {};
    // What the list commands apply in the default list's place while a
    // gallery entry is applied (csfApplyingPickedList; null: no list).
    const TAutoList* PickedList = nullptr;
    // The commands' names and long hints of the resources.
    std::span<const uint8_t> NameTable, HintTable;
    // The hot-key manager (HotKeys.h), made by the command layer's start-up.
    std::unique_ptr<THotKeyManager> HotKeys;
    // The menu bar whose lists (favourites, recent files, windows) follow
    // the state bits; roots of the menus bound as pop-ups (their clicks set
    // the pop-up flag).
    TMainMenu* MainMenu = nullptr;
    std::set<const TMenuItem*> PopupRoots;
    // What the favourites folder held at the last scan: its links and its
    // folders, full paths.
    struct TFavorites {
        std::vector<std::u16string> Links, Folders;
    } Favorites;
    // What the availability rules keep between tests (CommandAvail.h).
    std::unique_ptr<TAvailabilityState> AvailabilityState;
};

TCommandManager* GetCommandManager();
// Creates the manager and the command layer's globals (start-up of the
// command layer); FreeCommandManager undoes it at exit.
void CreateCommandManager();
void FreeCommandManager();

bool ExecuteCommand(int32_t id);
bool ExecuteCommandWithParam(int32_t id, const void* param);

// Parameter record of 200600 (add to favourites).
struct TAddToFavoritesOptions {
    std::u16string FileName;
    std::u16string SubFolder; // of the favourites folder; may be empty
};

bool IsCommandEnabled(int32_t id);
uint8_t GetCommandState(int32_t id);

// The first effective hot key of the command as text; empty without one.
std::u16string GetCommandHotKeyText(int32_t id);
// The marked-up hint of the extended tooltips; helpContext receives the
// command's help topic or 0.
std::u16string GetCommandRichHint(int32_t id, int32_t& helpContext);
// The reason recorded by the last outermost availability test.
std::u16string GetUnavailableReasonText();
// Captions of parameterised hot keys: kind 0 font, 1 size (half-points),
// 2 font colour, 3 highlight colour.
// parameter is the value as the hot-key lists store it: a font name, or a
// decimal number.
std::u16string GetVarCommandCaption(int kind, const std::u16string& parameter);
// The name of the step Undo (3840) or Redo (3860) would take back or redo;
// empty when that command is unavailable.
std::u16string GetUndoRedoStepName(int32_t id);

int32_t ChoosePasteCommand();
std::u16string GetPasteCommandCaption(int32_t id);

// The document commands act on: the pushed one, else the active document.
TDoc* GetCommandTargetDoc();
void PushCommandTargetDoc(TDoc* doc);
void PopCommandTargetDoc();

// The documents that 170 (or, fromDocBar, the document bar's deletion) may
// delete.
std::vector<TDoc*> GetDeletableDocs(bool fromDocBar);
bool IsDeletableDoc(TDoc* doc);
