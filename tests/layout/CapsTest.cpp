#include "layout/LineInternal.h"
#include "tests/layout/LayoutTestSupport.h"

using namespace layouttest;

namespace {

struct CapsCase {
    char16_t in;
    int32_t language;
    char16_t out;
};

TEST(CapsChar, UpperCasesByTheTextsLanguageOneLetterForOne)
{
    const CapsCase cases[] = {
        {u'i', 0x0409, u'I'},       // English
        {u'i', 0x041F, 0x0130},     // Turkish: dotted capital I
        {u'i', 0x042C, 0x0130},     // Azeri (Latin)
        {0x0131, 0x041F, u'I'},     // Turkish dotless i
        {u'i', 0, u'I'},            // no language
        {u'i', PropUndefined, u'I'},
        {u'i', 1234, u'I'},         // not a known id
        {0x00E9, 0x040C, 0x00C9},   // French e acute
        {0x03AC, 0x0408, 0x0391},   // Greek alpha with tonos loses the accent in Greek
        {0x03AC, 0x0409, 0x0386},   // and keeps it elsewhere
        {0x00DF, 0x0407, 0x00DF},   // German sharp s would become two letters: kept
        {u'a', 0x041F, u'A'},
        {u'7', 0x041F, u'7'},
        {0xD800, 0x041F, 0xD800},   // a lone surrogate stays
    };
    for (const CapsCase& c : cases)
        EXPECT_EQ(int(CapsChar(c.in, c.language)), int(c.out)) << std::hex << int(c.in) << " " << c.language;
}

class CapsLayoutTest : public LayoutFixture {};

// The builder measures the capital the painter draws: a Turkish "i" in
// capitals is measured as the dotted capital, the English one as "I".
TEST_F(CapsLayoutTest, AllCapitalsAreMeasuredInTheLettersOfTheTextsLanguage)
{
    font.WideChar = 0x0130;
    font.WideAdvancePerMille = 1000;
    TPar* p = AddPar({C{cpAllCaps, 1}, C{cpLanguage, 0x0409}, u"i", C{cpLanguage, 0x041F}, u"i", C{cpLanguage, 0x0409},
                      u"i", C{cpAllCaps, 0}, C{cpLanguage, 0x041F}, u"i", Mark});
    p->Format = DefaultParFormat;
    ResetLines(*p, true, 8640);
    const TLine& l = L(p, 0);
    EXPECT_EQ(l.Pos(1) - l.Pos(0), CharLp);
    EXPECT_EQ(l.Pos(2) - l.Pos(1), 2 * CharLp);
    EXPECT_EQ(l.Pos(3) - l.Pos(2), CharLp);
    EXPECT_EQ(l.Pos(4) - l.Pos(3), CharLp) << "a lower-case i stays itself";
}

}
