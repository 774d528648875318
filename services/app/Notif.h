#pragma once
// Notifications: short messages collected in the background (a new version,
// news, a failed update check, backups off, files the program was denied,
// a language hyphenation lacks, a missing proofing module, the standard
// sound scheme) and listed in a stay-on-top popup above the status bar's
// notifications panel. New ones wait in Pending until the main window's idle
// handler delivers them (never in the first three seconds); delivered ones
// stay in Shown until dismissed. A kind is made once per program run.
// Unseen ones are also handed to the desktop's notification service.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum : uint8_t {
    nkNewVersion = 0,
    nkNews = 1,
    nkCheckFailed = 2,
    nkBackupsOff = 3,
    nkAccessDenied = 4,
    nkHyphenation = 5,
    nkProofingModule = 6,
    nkSoundScheme = 7,
    nkSchemeUpdate = 8,
    NotificationKindCount
};

// Links of the popup.
enum : int32_t {
    nlDismissAll = 100,
    nlDismiss = 200,
    nlDoNotShow = 300,
    nlNewVersion = 400,
    nlNewsDetails = 500,
    nlAutoCheck = 600,
    nlBackups = 700,
    nlProofingModule = 800,
    nlSoundScheme = 900,
};

struct TNotification {
    uint8_t Kind = 0;
    std::string ID;   // news items: the item's identifier
    std::string URL;  // news items: the address behind "Click here for details."
    std::string Text; // UTF-8 in the hyper box's markup
    uint8_t OptMsg = 0; // the optional message of the kind, set on delivery
    int32_t Data = 0;   // kind 6: the language id
    bool Seen = false;
    uint32_t Serial = 0; // tells the popup's links which notification they act on
};

// The optional message tied to a kind (0: none).
uint8_t NotificationOptMsg(uint8_t kind);

void InitNotifications();
// Frees every notification and the popup (program end, tests).
void DoneNotifications();

const std::vector<std::unique_ptr<TNotification>>& PendingNotifications();
const std::vector<std::unique_ptr<TNotification>>& ShownNotifications();

TNotification* AddNotification(std::unique_ptr<TNotification> n);
TNotification* CreateNotification(uint8_t kind, const std::string& text);
bool CanShowKind(uint8_t kind, uint8_t optMsg);
void MarkKindHandled(uint8_t kind);
bool KindHandled(uint8_t kind);
void UpdateNotificationKind(uint8_t kind, uint8_t optMsg, bool conditionGone);
// One notification for each language whose missing proofing module was
// offered, once per program run.
void UpdateProofingModuleNotifications();
// Without data the kind counts as handled in this run.
void RemoveNotifications(uint8_t kind, std::optional<int32_t> data = std::nullopt);
void DismissNotification(TNotification* n);
// Adds a news item's ID to an id list ("||"-joined) unless present.
void RememberNewsId(const TNotification& n, std::string& list);
bool IdListContains(const std::string& list, const std::string& id);
void IdListRemove(std::string& list, const std::string& id);

// Run by the main window's idle handler.
void DeliverPendingNotifications();
void RunNotificationAction();
// True while a notification's link runs the command it offers.
bool OpenedFromNotification();

// The popup, from the status bar's panel or after a delivery.
void ShowNotificationPopup();
bool NotificationPopupShown();
class TForm;
TForm* NotificationPopupForm();
void CloseNotificationPopup(); // as the Escape key does
// The popup's text for the current Shown list (UTF-8 markup).
std::string NotificationPopupText();
void NotificationLinkClick(int32_t link, int32_t serial);

// The status bar's indicator: shown while notifications are listed; blinks
// for a number of steps after a delivery of unseen ones.
int32_t NotificationBlinkSteps();
// One blink step; true while the indicator is in its lit half.
bool StepNotificationBlink();
void StopNotificationBlink();
int32_t UnseenNotificationCount();

// The text a desktop notification carries: the message without markup and links.
std::string NotificationPlainText(const TNotification& n);
