#include "foundation/MsgIntf.h"

TMsgHooks& MsgHooks()
{
    static TMsgHooks hooks;
    return hooks;
}

int AskMessageBox(const std::string& text, int kind, uint16_t buttons)
{
    auto h = MsgHooks().MessageBox;
    return h ? h(text, kind, buttons) : mrCancel;
}

int AskOptionalMessage(const std::string& text, int kind, int number)
{
    auto h = MsgHooks().OptionalMessage;
    return h ? h(text, kind, number) : mrCancel;
}

int AskFileAccessError(const std::u16string& path, int kind)
{
    auto h = MsgHooks().FileAccessError;
    return h ? h(path, kind) : mrCancel;
}

void ShowError(const std::string& text) { AskMessageBox(text, mkError, mbOK); }
void ShowInformation(const std::string& text) { AskMessageBox(text, mkInformation, mbOK); }

void SetNextDefaultButton(int index)
{
    if (auto h = MsgHooks().SetDefaultButton)
        h(index);
}
