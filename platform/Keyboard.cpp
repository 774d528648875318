#include "platform/Keyboard.h"

#include <unicode/uloc.h>

#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QMetaObject>

#include <string>

#include "platform/LocaleInfo.h"

namespace {

struct LayoutState {
    bool started = false;
    HKL current = 0;
    QMetaObject::Connection connection;
};

LayoutState& State()
{
    static LayoutState s;
    return s;
}

HKL LayoutOfInputMethod()
{
    if (!qGuiApp)
        return MakeLayoutHandle(GetUserDefaultLangID());
    const std::string name = QGuiApplication::inputMethod()->locale().name().toStdString();
    return zrv::platform::LayoutOfLocale(name.c_str());
}

}

HKL GetKeyboardLayout(DWORD)
{
    const LayoutState& s = State();
    return s.started ? s.current : LayoutOfInputMethod();
}

HKL zrv::platform::LayoutOfLocale(const char* locale)
{
    char canonical[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_canonicalize(locale ? locale : "", canonical, sizeof canonical, &status);
    const uint32_t lcid = U_SUCCESS(status) ? uloc_getLCID(canonical) : 0;
    const WORD lang = WORD(lcid & 0xFFFF);
    return MakeLayoutHandle(lang ? lang : WORD(1033));
}

void zrv::platform::StartKeyboardLayout()
{
    LayoutState& s = State();
    s.current = LayoutOfInputMethod();
    s.started = true;
    if (qGuiApp && !s.connection)
        s.connection = QObject::connect(QGuiApplication::inputMethod(), &QInputMethod::localeChanged,
                                        [] { State().current = LayoutOfInputMethod(); });
}

void zrv::platform::StopKeyboardLayout()
{
    LayoutState& s = State();
    if (s.connection)
        QObject::disconnect(s.connection);
    s = LayoutState();
}
