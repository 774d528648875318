#include "document/DocProps.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "document/Doc.h"
#include "foundation/Options.h"
#include "platform/WinBase.h"

TDocProps& DocPropsOf(TDoc& doc)
{
    if (!doc.Props)
        doc.Props = new TDocProps;
    return *doc.Props;
}

namespace {

constexpr uint32_t LongestPause = 30000;

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

int32_t TodayStamp()
{
    const time_t t = time(nullptr);
    struct tm lt {};
    localtime_r(&t, &lt);
    return WritingDayNumber(lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
}

}

void AddEditingTime(TDoc& doc)
{
    TDocProps& p = DocPropsOf(doc);
    const uint32_t now = GetTickCount();
    const uint32_t gap = now - p.LastActivity;
    p.EditingTime += p.LastActivity != 0 && gap <= LongestPause ? double(gap) : 1000.0;
    p.LastActivity = now ? now : 1;
}

void RecordFileHistory(TDoc& doc)
{
    TOptionsHolder* o = GetOptionsHolder();
    if (!o || doc.FileName.empty())
        return;
    const TDocProps& p = DocPropsOf(doc);
    auto& list = o->WritingData;
    auto it = std::find_if(list.begin(), list.end(), [&](const TWritingDataEntry& e) { return e.Path == doc.FileName; });
    if (it == list.end())
        it = list.insert(std::lower_bound(list.begin(), list.end(), doc.FileName,
                                          [](const TWritingDataEntry& e, const std::u16string& path) {
                                              return e.Path < path;
                                          }),
                         TWritingDataEntry{doc.FileName, {}});
    PutLe32(&it->Data[0], uint32_t(std::lround(p.EditingTime / 1000.0)));
    PutLe32(&it->Data[4], uint32_t(p.TypedChars));
    PutLe32(&it->Data[8], uint32_t(TodayStamp()));
}

void LoadFileHistory(TDoc& doc)
{
    TOptionsHolder* o = GetOptionsHolder();
    if (!o)
        return;
    for (const TWritingDataEntry& e : o->WritingData)
        if (e.Path == doc.FileName) {
            TDocProps& p = DocPropsOf(doc);
            p.EditingTime = double(Le32(&e.Data[0])) * 1000.0;
            p.TypedChars = int32_t(Le32(&e.Data[4]));
            return;
        }
}

void ResetWritingData(TDoc& doc)
{
    TDocProps& p = DocPropsOf(doc);
    p.EditingTime = 0;
    p.LastActivity = 0;
    p.TypedChars = 0;
}
