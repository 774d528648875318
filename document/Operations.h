#pragma once
// Operation dispatch: every change a command asks of a document runs as one
// operation code (0-86) with its argument struct (OperationArgs.h), wrapped into one undoable
// step. The routines live in the editing units, which register them here at
// start; the post-action pass lives in layout, which installs itself here.
#include <cassert>
#include <concepts>
#include <cstdint>

#include "document/OperationArgs.h"
#include "document/OperationCodes.h"

class TDoc;
class TObject;
class TPostActions;

constexpr uint8_t NoNameOverride = 255;

// What a routine receives: its code's argument struct and a result slot for
// codes whose follow-ups read it.
struct TOperationCall {
    TOperationCode Code = opChangePageSettings;
    // The TOpXxx struct of Code; nullptr when the caller gave no arguments.
    const void* Params = nullptr;
    bool Result = false;

    // The arguments as the caller gave them; missing ones read as the struct's defaults.
    template <class T>
    const T& Args() const
    {
        assert(T::Code == Code);
        if (Params && T::Code == Code)
            return *static_cast<const T*>(Params);
        static const T none{};
        return none;
    }
};

// An argument struct of document/OperationArgs.h: it names its code.
template <class T>
concept OperationArguments = requires {
    { T::Code } -> std::convertible_to<TOperationCode>;
};

using TOperationRoutine = void (*)(TDoc* doc, TOperationCall& call);

struct TOperationEntry {
    TOperationRoutine Routine = nullptr;
    // Runs after a recorded step closed (follow-up steps, chained).
    TOperationRoutine RecordedFollowUp = nullptr;
    // Runs after every call, recorded or not.
    TOperationRoutine FollowUp = nullptr;
};

// Installs the routine of a code; a code without one opens and closes an empty step.
void RegisterOperation(TOperationCode code, const TOperationEntry& entry);
const TOperationEntry& OperationEntry(TOperationCode code);

// The default Undo/Redo name index of a code for these arguments (0 for codes without one).
uint8_t OperationNameIndex(const TOperationCall& call);
// Keep-view codes run their post actions with the keep-view flag on.
bool IsKeepViewOperation(TOperationCode code);
// Typing codes raise the text-operation flag while their routine runs.
bool IsTypingOperation(TOperationCode code);

// Runs a code without arguments.
void RunOperation(TDoc* doc, TOperationCode code);

// Runs the operation of the argument struct's code: PerformOperation(doc, TOpTypeText{&text, flags}).
void PerformOperationWith(TDoc* doc, TOperationCode code, const void* params);
template <OperationArguments T>
void PerformOperation(TDoc* doc, const T& args)
{
    PerformOperationWith(doc, T::Code, &args);
}

// Sets the chained flag on the last step of the history (undone with the one before).
void ChainLastOperation(TDoc* doc);
// A follow-up step: runs code under the name index and chains it to the step
// before it when it recorded one. An override the step did not use is dropped.
void RunChainedOperation(TDoc* doc, TOperationCode code, uint8_t nameIndex);
void RunChainedOperationWith(TDoc* doc, TOperationCode code, uint8_t nameIndex, const void* params);
template <OperationArguments T>
void RunChainedOperation(TDoc* doc, uint8_t nameIndex, const T& args)
{
    RunChainedOperationWith(doc, T::Code, nameIndex, &args);
}

// ---- the post-action pass ---------------------------------------------------------

// Layout implements the pass; without it the headless pass below runs,
// which only hands the post-action caret and selection to the document.
class TPostActionPass {
public:
    virtual ~TPostActionPass() = default;
    // Lowers the first page to paginate again for a changed paragraph.
    virtual void MarkChangedParagraph(TDoc& doc, int32_t par) = 0;
    // Turns the record into pagination, caret, scrolling and repainting, then resets it.
    virtual void Apply(TDoc& doc, TPostActions& actions) = 0;
};

// nullptr restores the headless pass.
void InstallPostActionPass(TPostActionPass* pass);
TPostActionPass* InstalledPostActionPass();

void MarkChangedParagraph(TDoc* doc, int32_t par);
void ApplyPostActions(TDoc* doc);

// Services of the shell the dispatch calls. Every slot starts as a function
// that does nothing, as for a document without a window.
struct TDispatchServices {
    // The document list forgets its jump-back document (unless the program-wide state word has 0x2000).
    void (*ForgetJumpBack)(TDoc* doc) = [](TDoc*) {};
    // Clears the status bar message after a paste or a move (unless dfKeepStatusMessage holds it).
    void (*ClearStatusMessage)(TDoc* doc) = [](TDoc*) {};
    // The program-wide state word; bit 0x2000 keeps the jump-back document.
    const uint16_t* ProgramStateWord = nullptr;
};
extern TDispatchServices DispatchServices;
