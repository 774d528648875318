/*
 * Keeps one program-wide table of question hooks and forwards each question to the hook set at the
 * moment of the call, so replacing a hook through MsgHooks() changes the answers to later
 * questions.
 */
#include "foundation/MsgIntf.h"

TMsgHooks& MsgHooks()
{
    static TMsgHooks hooks;
    return hooks;
}

int AskMessageBox(const std::string& text, int kind, uint16_t buttons)
{
    return MsgHooks().MessageBox(text, kind, buttons);
}

int AskOptionalMessage(const std::string& text, int kind, int number)
{
    return MsgHooks().OptionalMessage(text, kind, number);
}

int AskFileAccessError(const std::u16string& path, int kind)
{
    return MsgHooks().FileAccessError(path, kind);
}

void ShowError(const std::string& text) { AskMessageBox(text, mkError, mbOK); }
void ShowInformation(const std::string& text) { AskMessageBox(text, mkInformation, mbOK); }

void SetNextDefaultButton(int index)
{
    MsgHooks().SetDefaultButton(index);
}
