#pragma once
// The buffers a document's paragraphs lend their text in (TPar::GetText,
// TPar::GetAnsiText). Each document owns its own, so the text one document
// lends never changes under a borrower of another's.
#include <memory>
#include <vector>

#include "foundation/Memory.h"

class TPar;

// The line builder's text cache: while Holder is set, its GetText returns
// Buffer as it stands; while Filling is set, GetText builds into Buffer
// without taking a buffer of the stack.
struct TParTextCache {
    TPar* Holder = nullptr;
    TMemory* Buffer = nullptr;
    bool Filling = false;
    // The line builder's own buffer, which Buffer points to when the line
    // builder filled it (others may lend one of theirs).
    std::unique_ptr<TMemory> Own;
};

// Borrowed texts are built into a stack of buffers, one for each borrower
// still holding its text, so nested borrowers get distinct buffers; the
// borrower gives the newest back with Release.
class TParTexts {
public:
    TParTextCache Text; // of GetText
    TParTextCache Ansi; // of GetAnsiText

    // The cache's buffer as it stands when the cache holds par (hit), else
    // the buffer to build the text into.
    TMemory* BufferFor(TParTextCache& cache, const TPar* par, bool& hit);
    void Release()
    {
        if (FDepth > 0)
            --FDepth;
    }
    int Depth() const { return FDepth; }
    // A cache may not keep answering for a paragraph made later at this address.
    void Forget(const TPar* par)
    {
        if (Text.Holder == par)
            Text.Holder = nullptr;
        if (Ansi.Holder == par)
            Ansi.Holder = nullptr;
    }

private:
    std::vector<std::unique_ptr<TMemory>> FStack;
    int FDepth = 0;
};
