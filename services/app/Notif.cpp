/*
 * Collects notices for the user and shows them in a popup whose links act on them. A new notice
 * waits in Pending until DeliverPendingNotifications moves it to Shown, with a sound, a blinking
 * indicator and a desktop message if it is unseen. The popup is built from Shown as marked-up
 * text, and its links carry the notice's serial number. A click is handled in two parts:
 * NotificationLinkClick changes the lists and closes the popup, then RunNotificationAction does
 * what may open dialogs or show the popup again. Both parts and the lists share the one state
 * record behind S(), which has no lock.
 */
#include "services/app/Notif.h"

#include <algorithm>

#include "foundation/BaseForms.h"
#include "foundation/HyperBox.h"
#include "foundation/Languages.h"
#include "foundation/MsgBox.h"
#include "foundation/MsgIntf.h"
#include "foundation/Options.h"
#include "foundation/Program.h"
#include "foundation/Shell.h"
#include "foundation/Units.h"
#include "foundation/Utils.h"
#include "platform/DesktopNotify.h"
#include "platform/Format.h"
#include "platform/Unicode.h"
#include "platform/vcl/VclGraphics.h"
#include "platform/Input.h"
#include "platform/Window.h"
#include "resources/CommandIds.h"
#include "services/app/AppDialogHooks.h"
#include "services/app/SoundEvents.h"
#include "services/app/SoundScheme.h"
#include "services/app/Sounds.h"
#include "services/app/UpdateCheck.h"

namespace {

using TNotificationList = std::vector<std::unique_ptr<TNotification>>;

// The optional message that can switch a kind off, indexed by kind; 0 means there is none. The
// entries must stay in the order of the kinds, and the 40 here must agree with ProofingOptMsg
// below, which the popup and the action code compare against.
constexpr uint8_t KindOptMsg[NotificationKindCount] = {0, 0, 0, 8, 45, 21, 40, 46, 47};
constexpr int32_t BlinkStepsAfterDelivery = 14;
constexpr char ProofingOptMsg = 40;

class TNotificationForm;

struct TNotifState {
    // Both lists own their notices. Pointers to a notice stay valid when it moves from one list to
    // the other, but not after it is removed.
    TNotificationList Pending, Shown;
    // Kinds already dealt with since the last DoneNotifications, whether or not a notice was made.
    std::vector<uint8_t> HandledKinds;
    TNotificationForm* Popup = nullptr;
    // Set when a link closes the popup and the remaining notices must keep their unseen mark.
    // ClosePopupForm uses it once and clears it.
    bool ClosedByAction = false;
    // The link whose deferred part RunNotificationAction runs, and what it
    // needs of its notification (which may be gone by then).
    int32_t ActionLink = 0;
    uint8_t ActionOptMsg = 0;
    int32_t ActionData = 0;
    // DoneNotifications doesn't reset this, so a link from an earlier list can't match a newer
    // notice.
    uint32_t NextSerial = 1;
    int32_t BlinkSteps = 0;
    bool OpenedFromNotification = false;
};

TNotifState& S()
{
    static TNotifState s;
    return s;
}

// Two lists of news ids in the options: Notif1 takes the items that were seen when the popup
// closed, Notif2 those the user asked not to see again.
std::string& Notif1() { return LiveOptions().General->Notif1; }
std::string& Notif2() { return LiveOptions().General->Notif2; }


// Returns null once the notice is gone, which is normal for a link clicked after a removal, so
// callers must test for it.
TNotification* FindBySerial(uint32_t serial)
{
    for (auto& n : S().Shown)
        if (n->Serial == serial)
            return n.get();
    return nullptr;
}

void RefreshIndicator() { AppDialogHooks().RefreshMainBars(); }

std::string Link(int32_t id, const std::string& caption) { return FormatHyperLink(id, caption); }

// The serial travels in the link instead of a position or a pointer, since the list can change
// while the popup is open.
std::string Link2(int32_t id, uint32_t serial, const std::string& caption)
{
    return zrv::platform::Utf16ToUtf8(FormatHyperLink2(id, int32_t(serial), zrv::platform::Utf8ToUtf16(caption)));
}

const char* const ConnectFailedText =
    "Check for updates failed. Please make sure that your computer is online, and your security software "
    "(antivirus, firewall, etc) does not prevent Scrivora from accessing the internet.";
const char* const BackupsOffText =
    "The Backup Files tool of Scrivora has been turned off. Enabling the Backup Files is recommended to improve "
    "safety. When the Backup Files is enabled, Scrivora can create automatic and regular backups of your documents "
    "as you work on them. Successive versions of each document are saved to a special backup folder. In this way, "
    "you will always be able to go back to earlier versions of any document.";
const char* const SchemeText = "The \"Standard\" sound scheme available for download from the Scrivora site includes "
                               "sounds for various events plus the sounds of multiple typewriters.";
const char* const SchemeUpdateText =
    "The updated version of the \"Standard\" sound scheme is available for download from the Scrivora site.";

std::string ProofingText(int32_t lang)
{
    return Format("The proofing module for language %s is unavailable or not completely installed.",
                  {zrv::platform::Utf16ToUtf8(GetLanguageName(lang))});
}

// What the kind itself says; links are left out when plain.
std::string KindText(const TNotification& n, bool plain)
{
    const char CR = '\r';
    std::string t;
    // Each link goes in its own paragraph and carries the notice's serial. In plain text the
    // lambda adds nothing, not even the line breaks.
    auto link = [&](int32_t id, const char* caption) {
        if (!plain)
            t += std::string{CR, CR} + Link2(id, n.Serial, caption);
    };
    switch (n.Kind) {
    case nkNewVersion:
        if (plain)
            t = "New version of Scrivora - " + NewsData().LatestVersion + " - is available.";
        else
            t = "New version of Scrivora - \x0C\x0E" "255\x0E" + NewsData().LatestVersion + "\x0E\x0E\x0C - is available." +
                std::string{CR, CR} + Link(nlNewVersion, "Click here for details.");
        break;
    // The literal is split after \x0E because a hex escape swallows the hex digits that follow it:
    // unsplit, \x0E and 224 would be read as one number too large for a char.
    case nkCheckFailed: t = plain ? std::string(ConnectFailedText) : "\x0E" "224\x0E" + std::string(ConnectFailedText) + "\x0E\x0E"; break;
    case nkBackupsOff:
        t = BackupsOffText;
        link(nlBackups, "Click here to enable and customize the Backup Files tool.");
        break;
    case nkProofingModule:
        // For this kind Data is the language, set by UpdateProofingModuleNotifications.
        t = ProofingText(n.Data);
        link(nlProofingModule, "Click here to download and install it now.");
        break;
    case nkSoundScheme:
        t = SchemeText;
        link(nlSoundScheme, "Click here to download and install it now.");
        break;
    case nkSchemeUpdate:
        t = SchemeUpdateText;
        link(nlSoundScheme, "Click here to download and install it now.");
        break;
    // Other kinds, news among them, have no wording of their own and show just the notice's Text.
    default: break;
    }
    return t;
}

// Drops the markup: links with their captions, colour groups, other codes.
std::string StripMarkup(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Taken as unsigned so that the bytes of UTF-8 letters, 128 and above, pass the test for
        // printable characters below instead of counting as negative.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == hbLink) {
            // Everything up to the next link code goes. A link that is never closed drops the rest
            // of the text.
            const size_t end = s.find(char(hbLink), i + 1);
            if (end == std::string::npos)
                break;
            i = end;
        } else if (c == hbTextColor || c == hbBackColor || c == hbGlyph || c == hbSwatch) {
            // Skips the code, its digits and a closing code of the same kind. An opening group of
            // code, 255, code vanishes whole, and so does the ending pair, which is the same
            // pattern without digits. Text digits after a complete group are kept, because the
            // closing code stops the scan.
            size_t j = i + 1;
            while (j < s.size() && s[j] >= '0' && s[j] <= '9')
                ++j;
            if (j < s.size() && s[j] == char(c))
                ++j;
            // The loop adds one itself, so this continues with the character at j.
            i = j - 1;
        } else if (c == '\r') {
            out += '\n';
        } else if (c >= 32) {
            out += char(c);
        }
    }
    // Dropped links leave their line breaks behind; those at the end are trimmed.
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

// Removes from both lists and frees whatever matches.
// How many went.
template <class Pred> size_t RemoveWhere(Pred pred)
{
    size_t removed = 0;
    for (TNotificationList* list : {&S().Pending, &S().Shown}) {
        // The predicate receives the notice, which is freed by this step or the erase below. It
        // must not depend on values inside a notice it removes; callers copy those first.
        const auto from = std::remove_if(list->begin(), list->end(), [&](const auto& n) { return pred(*n); });
        removed += size_t(list->end() - from);
        list->erase(from, list->end());
    }
    return removed;
}

void ClosePopupForm();

// The popup window: one framed text box that passes link clicks on. At most one instance is
// current, the one S().Popup points to.
class TNotificationForm : public TPopupStayOnTopForm {
public:
    TNotificationForm() : TPopupStayOnTopForm(nullptr)
    {
        BorderStyle = bsNone;
        FormStyle = fsStayOnTop;
        KeyPreview = true;
        // KeyPreview gives the form Escape before the box that has the focus, and setting key to 0
        // ends its handling here.
        OnKeyDown = [](TObject*, WORD& key, TShiftState) {
            if (key == VK_ESCAPE) {
                key = 0;
                CloseNotificationPopup();
            }
        };
        Box = new THyperBox(this);
        Box->SetParent(this);
        Box->Framed = true;
        Box->Margin = ScaleByUIFont(6);
        Box->BackgroundColor = ColorToRGB(clInfoBk);
        Box->TextColor = ColorToRGB(clInfoText);
        Box->OnLinkClick = [](THyperBox*, THyperBoxHLink* link, POINT, bool) {
            if (link)
                NotificationLinkClick(link->Id, link->Id2);
        };
    }
    ~TNotificationForm() override
    {
        // Popup is already null when CloseNotificationPopup or DoneNotifications got here first.
        // The test keeps the closing steps from running twice, yet still runs them if the form is
        // destroyed in another way.
        if (S().Popup == this)
            ClosePopupForm();
    }

    // Can be called again on an open popup to show a changed list. The text is laid out once at
    // the fixed width to learn its line count, then again at the final height.
    void Build()
    {
        Box->SetText8(NotificationPopupText());
        const int width = ScaleByUIFont(280);
        const RECT work = GetMainMonitorWorkArea();
        const int lineHeight = std::max(1, Box->GetLineHeight());
        // At most two thirds of the work area: with 900 pixels of height and lines of 20 that is
        // 900 * 2 / 3 / 20 = 30 rows. A notice text of 45 lines then gets a box of 30 rows.
        Box->VisibleRows = std::max(1, int(work.bottom - work.top) * 2 / 3 / lineHeight);
        Box->SetBounds(0, 0, width, 100);
        Box->Layout(width);
        const int rows = std::min(Box->LineCount(), Box->VisibleRows);
        const int height = rows * lineHeight + 2 * Box->Margin + 2;
        Box->SetBounds(0, 0, width, height);
        Box->Layout(width);
        const RECT panel = AppDialogHooks().NotificationPanelRect();
        // The popup sits on top of the notification panel, right edges together; an empty panel
        // rectangle means the lower right corner of the work area. With a panel right of 1900 and
        // top of 1010, a popup of 280 by 200 starts at 1899 - 280 = 1619 and 1010 - 200 = 810. The
        // limits below keep its left and top edges inside the work area.
        int right = panel.right > panel.left ? int(panel.right) - 1 : int(work.right);
        int bottom = panel.bottom > panel.top ? int(panel.top) : int(work.bottom);
        const int left = std::max(int(work.left), right - width);
        const int top = std::max(int(work.top), bottom - height);
        SetBounds(left, top, width, height);
        Box->Invalidate();
    }

    THyperBox* Box = nullptr;

};

// Closing: unless an action closed it, everything listed counts as seen.
void ClosePopupForm()
{
    TNotifState& s = S();
    if (!s.Popup)
        return;
    // Seen news ids are stored in the options as well, so they outlast the notices themselves.
    if (!s.ClosedByAction)
        for (auto& n : s.Shown) {
            n->Seen = true;
            RememberNewsId(*n, Notif1());
        }
    s.ClosedByAction = false;
    // Cleared before the refresh, so that NotificationPopupShown already answers false while the
    // bars are updated.
    s.Popup = nullptr;
    RefreshIndicator();
}

void ShowNotifAgain() { ShowNotificationPopup(); }

} // namespace

uint8_t NotificationOptMsg(uint8_t kind) { return kind < NotificationKindCount ? KindOptMsg[kind] : 0; }

void InitNotifications()
{
    DoneNotifications();
}

void DoneNotifications()
{
    TNotifState& s = S();
    // Popup is cleared before the delete, so the form's destructor skips ClosePopupForm: a
    // shutdown marks nothing as seen and refreshes no bars.
    if (TNotificationForm* f = s.Popup) {
        s.Popup = nullptr;
        delete f;
    }
    s.Pending.clear();
    s.Shown.clear();
    s.HandledKinds.clear();
    s.ClosedByAction = false;
    s.ActionLink = 0;
    s.BlinkSteps = 0;
}

const std::vector<std::unique_ptr<TNotification>>& PendingNotifications() { return S().Pending; }
const std::vector<std::unique_ptr<TNotification>>& ShownNotifications() { return S().Shown; }

// Takes ownership; n must not be null. Nothing is shown yet, and the returned pointer is good
// until the notice is removed, so a caller can still fill in its fields before delivery.
TNotification* AddNotification(std::unique_ptr<TNotification> n)
{
    n->Serial = S().NextSerial++;
    MarkKindHandled(n->Kind);
    S().Pending.push_back(std::move(n));
    return S().Pending.back().get();
}

TNotification* CreateNotification(uint8_t kind, const std::string& text)
{
    auto n = std::make_unique<TNotification>();
    n->Kind = kind;
    n->Text = text;
    return AddNotification(std::move(n));
}

bool KindHandled(uint8_t kind)
{
    const auto& h = S().HandledKinds;
    return std::find(h.begin(), h.end(), kind) != h.end();
}

// False when the kind was already dealt with, or when its optional message is switched off, which
// is bit 0x80 of the stored answer. A number of 0 or out of range can't switch anything off and is
// never looked up.
bool CanShowKind(uint8_t kind, uint8_t optMsg)
{
    if (KindHandled(kind))
        return false;
    return optMsg == 0 || optMsg >= OptionalMessageCount || !(OptionalMessageAnswer(optMsg) & 0x80);
}

void MarkKindHandled(uint8_t kind)
{
    if (!KindHandled(kind))
        S().HandledKinds.push_back(kind);
}

// Meant to be called repeatedly. The first call settles the kind: a notice is made if allowed, and
// the kind is marked even if it wasn't, so later calls make none. A call with conditionGone still
// takes an existing notice away.
void UpdateNotificationKind(uint8_t kind, uint8_t optMsg, bool conditionGone)
{
    if (conditionGone)
        RemoveNotifications(kind);
    else if (CanShowKind(kind, optMsg))
        CreateNotification(kind, std::string());
    MarkKindHandled(kind);
}

void UpdateProofingModuleNotifications()
{
    // Tested once for the whole set and not inside the loop, where it would stop after the first
    // language. If no language is offered, the kind stays unhandled and a later call can try
    // again.
    if (!CanShowKind(nkProofingModule, ProofingOptMsg))
        return;
    // Adding the first marks the kind handled.
    for (int32_t language : AppDialogHooks().OfferedProofingLanguages())
        CreateNotification(nkProofingModule, std::string())->Data = language;
}

// Without data all notices of the kind go, from both lists. An open popup isn't rebuilt; a click
// on a notice that has gone finds no match for its serial.
void RemoveNotifications(uint8_t kind, std::optional<int32_t> data)
{
    const size_t removed =
        RemoveWhere([&](const TNotification& n) { return n.Kind == kind && (!data || n.Data == *data); });
    // One language's offer leaves the kind open: the notice of a language
    // the user then declines is still made.
    if (!data)
        MarkKindHandled(kind);
    // The idle step asks every pass; only a change refreshes the bars.
    if (removed)
        RefreshIndicator();
}

// Compares addresses, so null removes nothing. n is dangling after the call.
void DismissNotification(TNotification* n)
{
    RemoveWhere([&](const TNotification& x) { return &x == n; });
}

bool IdListContains(const std::string& list, const std::string& id)
{
    const auto ids = SplitBarList(list);
    // An empty id never counts as listed, even if splitting the list gives an empty item.
    return !id.empty() && std::find(ids.begin(), ids.end(), id) != ids.end();
}

void IdListRemove(std::string& list, const std::string& id)
{
    auto ids = SplitBarList(list);
    ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
    list = JoinBarList(ids);
}

// Ignores other kinds, news without an id and ids already stored, so it can be called on each
// closing without the list growing.
void RememberNewsId(const TNotification& n, std::string& list)
{
    if (n.Kind != nkNews || n.ID.empty() || IdListContains(list, n.ID))
        return;
    auto ids = SplitBarList(list);
    ids.push_back(n.ID);
    list = JoinBarList(ids);
}

void DeliverPendingNotifications()
{
    TNotifState& s = S();
    if (s.Pending.empty())
        return;
    // The list is taken over first, so a notice added while this runs waits for the next delivery
    // instead of disturbing the loop.
    TNotificationList pending = std::move(s.Pending);
    s.Pending.clear();
    std::vector<const TNotification*> unseen;
    for (auto& n : pending) {
        // Filled in at delivery; the popup's "Do not show again" link and the click on it depend
        // on it.
        n->OptMsg = NotificationOptMsg(n->Kind);
        if (n->Seen) {
            // Seen ones stay together at the start.
            auto at = std::find_if(s.Shown.begin(), s.Shown.end(), [](const auto& x) { return !x->Seen; });
            // With two seen notices followed by an unseen one, another seen notice becomes the
            // third and the unseen one stays last.
            s.Shown.insert(at, std::move(n));
        } else {
            // The raw pointer is taken before the move, which empties n; the notice itself stays
            // where it is in memory.
            unseen.push_back(n.get());
            s.Shown.push_back(std::move(n));
        }
    }
    if (!unseen.empty()) {
        // One sound for the whole delivery, but a desktop message for each unseen notice. Notices
        // that arrive already seen cause neither.
        PlaySoundEvent(seNotification);
        s.BlinkSteps = BlinkStepsAfterDelivery;
        for (const TNotification* n : unseen)
            zrv::platform::SendDesktopNotification("Scrivora Word Processor", NotificationPlainText(*n),
                                                   [] { ShowNotificationPopup(); });
    }
    RefreshIndicator();
    if (s.Popup)
        ShowNotificationPopup(); // the open popup shows the new list
}

// Shown is walked backwards, so the latest notice stands at the top. Separators and the link to
// dismiss all appear only with two or more notices.
std::string NotificationPopupText()
{
    const TNotificationList& shown = S().Shown;
    const bool several = shown.size() > 1;
    const std::string CR = "\r", CRCR = "\r\r";
    const std::string right = "\x17";
    std::string t;
    if (several)
        t += right + Link(nlDismissAll, "Dismiss all for now") + right;
    bool checkOffered = false;
    for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
        const TNotification& n = **it;
        if (several)
            t += CR + "\x11";
        if (!n.Seen)
            t += "\x0E" "255\x0E";
        t += "\xE2\x97\x8F\x0E\x0E " + n.Text + KindText(n, false);
        // The switch for the update check belongs to the program and not to one notice, so it is
        // placed once, under the first notice about updates or news.
        if (!checkOffered && (n.Kind == nkNewVersion || n.Kind == nkNews || n.Kind == nkCheckFailed)) {
            checkOffered = true;
            const bool on = LiveOptions().General->Flags & goCheckForUpdates;
            t += CRCR + Link2(nlAutoCheck, n.Serial, on ? "\x09" : "\x08") +
                 "Automatically check for updates and news at startup";
        }
        t += CRCR + right + Link2(nlDismiss, n.Serial, "Dismiss for now");
        // Offered where there is something to remember the refusal by: an optional message, or the
        // id of a news item.
        if (n.Kind == nkNews || n.OptMsg != 0)
            t += CRCR + Link2(nlDoNotShow, n.Serial,
                              n.OptMsg == ProofingOptMsg ? "Do not suggest to install\rmissing proofing modules"
                                                         : "Do not show again");
        t += right;
    }
    return t;
}

// Opens the popup, or rebuilds the open one from the current list. With nothing to show, an open
// popup is closed instead.
void ShowNotificationPopup()
{
    TNotifState& s = S();
    if (s.Shown.empty()) {
        if (s.Popup) {
            s.ClosedByAction = true;
            CloseNotificationPopup();
        }
        return;
    }
    // Proofing offers are withdrawn while a program waits to be run at exit. That can empty the
    // list, hence the second test below.
    if (!ProgramState().PendingExitProgram.empty())
        RemoveNotifications(nkProofingModule);
    s.BlinkSteps = 0;
    RefreshIndicator();
    if (s.Shown.empty())
        return;
    if (!s.Popup) {
        s.Popup = new TNotificationForm();
        // A leftover flag would make the next closing forget to mark the notices as seen.
        s.ClosedByAction = false;
    }
    s.Popup->Build();
    s.Popup->Show();
    s.Popup->SetFocus();
}

bool NotificationPopupShown() { return S().Popup != nullptr; }

TForm* NotificationPopupForm() { return S().Popup; }

void CloseNotificationPopup()
{
    TNotificationForm* f = S().Popup;
    if (!f)
        return;
    // This clears S().Popup, so the pointer was saved in f first. The form is then hidden at once
    // but freed with Release, which waits until the form's own events are over: the call usually
    // comes from a key or link handler of this very form.
    ClosePopupForm();
    f->Hide();
    f->Release();
}

void NotificationLinkClick(int32_t link, int32_t serial)
{
    TNotifState& s = S();
    TNotification* n = FindBySerial(uint32_t(serial));
    // Copied before the switch because several cases free the notice. Without a match the optional
    // message and the data are 0.
    s.ActionLink = link;
    s.ActionOptMsg = n ? n->OptMsg : 0;
    s.ActionData = n ? n->Data : 0;
    switch (link) {
    // Empties Shown only; notices still pending will be delivered later.
    case nlDismissAll: s.Shown.clear(); break;
    case nlDismiss:
        if (n)
            DismissNotification(n);
        // The popup comes back in RunNotificationAction, so this closing must not mark the other
        // notices as seen.
        s.ClosedByAction = true;
        break;
    case nlDoNotShow:
        if (n && n->OptMsg != 0) {
            // A copy, because n itself is among the notices removed while the predicate runs.
            const uint8_t opt = n->OptMsg;
            RemoveWhere([&](const TNotification& x) { return x.OptMsg == opt; });
        } else if (n) {
            // The id has to be stored before the notice is freed on the next line.
            RememberNewsId(*n, Notif2());
            DismissNotification(n);
        }
        s.ClosedByAction = true;
        break;
    case nlNewsDetails:
        // Only web addresses from the network are opened.
        if (n) {
            const std::u16string url = zrv::platform::Utf8ToUtf16(n->URL);
            if (url.rfind(u"https://", 0) == 0 || url.rfind(u"http://", 0) == 0)
                OpenLinkTarget(url);
        }
        break;
    case nlAutoCheck: s.ClosedByAction = true; break;
    case nlBackups:
    case nlProofingModule:
        if (n)
            DismissNotification(n);
        break;
    case nlSoundScheme:
        // If other instances are running the download will be refused, so the notice stays and can
        // be used again later.
        if (n && !AppDialogHooks().OtherInstancesRunning())
            DismissNotification(n);
        break;
    default: break;
    }
    CloseNotificationPopup();
}

// The second half of a click, which does nothing if no link is waiting. It works from the saved
// values alone, since the notice may have been freed.
void RunNotificationAction()
{
    TNotifState& s = S();
    const int32_t link = s.ActionLink;
    if (!link)
        return;
    // Cleared before the action, whose message boxes and dialogs may let this be called again; the
    // link must not run twice.
    s.ActionLink = 0;
    switch (link) {
    case nlDismiss: ShowNotifAgain(); break;
    case nlDoNotShow:
        if (s.ActionOptMsg != 0 && s.ActionOptMsg < OptionalMessageCount) {
            // Both values contain 0x80, the bit CanShowKind tests, so the kind isn't offered
            // again. For a news item ActionOptMsg is 0: its id is already stored and the message
            // is skipped.
            OptionalMessageAnswer(s.ActionOptMsg) = s.ActionOptMsg == ProofingOptMsg ? 0x81 : 0x82;
            AskMessageBox("You have just disabled an optional message.\r\rTo re-enable it, choose the \"Tools | "
                        "Options...\" menu command, and click the \"Optional Messages...\" button on the \"General\" "
                        "tab.", mkInformation, mbOK);
        }
        ShowNotifAgain();
        break;
    case nlNewVersion: CheckForUpdatesCommand(); break;
    case nlAutoCheck:
        // Flips the setting; the popup is then rebuilt and its check mark shows the new value.
        LiveOptions().General->Flags ^= goCheckForUpdates;
        ShowNotifAgain();
        break;
    case nlBackups: {
        // True just while the command runs, so code under it can tell through
        // OpenedFromNotification that a notice led there.
        S().OpenedFromNotification = true;
        AppDialogHooks().RunCommand(cmBackupOptions);
        S().OpenedFromNotification = false;
        break;
    }
    // The package manager installs the module beside the running program,
    // so the main window stays open.
    case nlProofingModule: AppDialogHooks().OfferProofingModuleAgain(s.ActionData); break;
    case nlSoundScheme:
        // Asked again here, since another instance may have started or ended after the click. The
        // loaded scheme is dropped before the download, and the sound settings open only if it
        // succeeds.
        if (!AppDialogHooks().OtherInstancesRunning()) {
            if (TSoundManager* m = GetSoundManager())
                m->UnloadScheme();
            if (DownloadStandardScheme(true))
                AppDialogHooks().RunCommand(cmSoundSettings);
        } else {
            AskMessageBox("Please close other running instances of Scrivora.", mkInformation, mbOK);
        }
        break;
    default: break;
    }
    RefreshIndicator();
}

bool OpenedFromNotification() { return S().OpenedFromNotification; }

int32_t NotificationBlinkSteps() { return S().BlinkSteps; }

// Takes one blink step and tells whether the indicator is lit. From 14 the count goes to 13 (lit),
// 12 (dark) and so on down to 1 (lit) and 0 (dark): seven flashes that always end dark. At 0
// further calls change nothing.
bool StepNotificationBlink()
{
    int32_t& steps = S().BlinkSteps;
    if (steps > 0)
        --steps;
    return steps % 2 == 1;
}

void StopNotificationBlink() { S().BlinkSteps = 0; }

int32_t UnseenNotificationCount()
{
    return int32_t(std::count_if(S().Shown.begin(), S().Shown.end(), [](const auto& n) { return !n->Seen; }));
}

// The text for the desktop message. Links of the kind's own text are left out from the start;
// stripping deals with markup inside Text, which can come with the notice.
std::string NotificationPlainText(const TNotification& n)
{
    return StripMarkup(n.Text + KindText(n, true));
}
