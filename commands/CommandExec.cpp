#include "commands/Command.h"

#include "commands/CommandHooks.h"

namespace {

struct TBandRange {
    int32_t Start;
    uint32_t Width;
};

// In TCommandBand order.
constexpr TBandRange Bands[CommandBandCount] = {
    {100, 2900},   {3000, 3000},  {6000, 3000},  {9000, 3000},
    {12000, 3000}, {15000, 3000}, {90000, 3000}, {100000, 3000},
};

constexpr int32_t ParamBandStart = 200000, ParamBandEnd = 217999, ParamBandWidth = 3000;

bool InBand(int32_t id, int band)
{
    // Unsigned, so ids below the start fall outside too.
    return uint32_t(id - Bands[band].Start) < Bands[band].Width;
}

void NoteActivity()
{
    CommandHooks().NoteUserActivity();
}

// Typing popups go, and a temporary show of the target ends, before any
// command looks at the document.
void PrepareTarget()
{
    CommandHooks().HideTypingPopups();
    if (TDoc* doc = GetCommandTargetDoc())
        CommandHooks().EndTemporaryShow(*doc);
}

} // namespace

TCommandBand BandOfCommand(int32_t id)
{
    // Two halves, as the dispatcher tests them.
    const int first = id < 12000 ? 0 : 4, last = id < 12000 ? 4 : CommandBandCount;
    for (int b = first; b < last; ++b)
        if (InBand(id, b))
            return TCommandBand(b);
    return TCommandBand::None;
}

void RegisterBandExecutor(TCommandBand band, TBandExecutor executor)
{
    if (band != TCommandBand::None)
        GetCommandManager()->BandExecutors[int(band)] = executor;
}

TBandExecutor GetBandExecutor(TCommandBand band)
{
    return band == TCommandBand::None ? nullptr : GetCommandManager()->BandExecutors[int(band)];
}

void RegisterParamBandExecutor(int32_t bandStart, TParamBandExecutor executor)
{
    const int32_t index = (bandStart - ParamBandStart) / ParamBandWidth;
    if (bandStart >= ParamBandStart && bandStart <= ParamBandEnd && (bandStart - ParamBandStart) % ParamBandWidth == 0)
        GetCommandManager()->ParamBandExecutors[index] = executor;
}

TParamBandExecutor GetParamBandExecutor(int32_t bandStart)
{
    if (bandStart < ParamBandStart || bandStart > ParamBandEnd || (bandStart - ParamBandStart) % ParamBandWidth)
        return nullptr;
    return GetCommandManager()->ParamBandExecutors[(bandStart - ParamBandStart) / ParamBandWidth];
}

namespace {
// Marks a command as the one being run while its executor works.
class TRunningCommand {
public:
    explicit TRunningCommand(int32_t id) : Outer(Manager() ? Manager()->Running : 0)
    {
        if (Manager())
            Manager()->Running = id;
    }
    ~TRunningCommand()
    {
        if (Manager())
            Manager()->Running = Outer;
    }
    TRunningCommand(const TRunningCommand&) = delete;
    TRunningCommand& operator=(const TRunningCommand&) = delete;

private:
    static TCommandManager* Manager() { return GetCommandManager(); }
    int32_t Outer;
};
}

bool TCommandManager::Execute(int32_t id)
{
    PrepareTarget();
    bool ran = false;
    if (IsCommandEnabled(id))
        if (TBandExecutor executor = GetBandExecutor(BandOfCommand(id))) {
            TRunningCommand running(id);
            executor(id);
            ran = true;
        }
    NoteActivity();
    return ran;
}

bool ExecuteCommandWithParam(int32_t id, const void* param)
{
    PrepareTarget();
    bool ran = false;
    if (IsCommandEnabled(id) && id >= ParamBandStart && id <= ParamBandEnd)
        if (TParamBandExecutor executor = GetCommandManager()->ParamBandExecutors[(id - ParamBandStart) / ParamBandWidth]) {
            TRunningCommand running(id);
            executor(id, param);
            ran = true;
        }
    NoteActivity();
    return ran;
}
