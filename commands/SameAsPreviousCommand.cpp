#include "commands/SameAsPreviousCommand.h"

#include "commands/Command.h"
#include "document/Doc.h"
#include "editing/Sections.h"
#include "foundation/MsgIntf.h"
#include "platform/vcl/ModalResult.h"
#include "resources/CommandIds.h"

void ExecuteSameAsPreviousCommand(int32_t id)
{
    if (id != cmSameAsPrevious)
        return;
    TDoc* doc = GetCommandTargetDoc();
    if (!doc)
        return;
    // Linking drops the section's own header or footer: asked first.
    if (!IsSameAsPrevious(*doc) &&
        AskOptionalMessage("Do you want to remove this header/footer and use that of the previous section instead?",
                           mkConfirmation, 15) != mrYes)
        return;
    ToggleSameAsPrevious(*doc);
}
