#pragma once
// Installs the pagination for one test and puts back everything it replaced,
// so a test that runs later sees the slots as they were.
#include "document/Operations.h"
#include "document/Sections.h"
#include "document/Selection.h"
#include "document/Tables.h"
#include "document/Undo.h"
#include "document/UndoRecords.h"
#include "document/UndoText.h"
#include "layout/LineDeps.h"
#include "layout/PaintDocView.h"
#include "layout/Paginate.h"
#include "layout/ShapeLayout.h"
#include "layout/ViewState.h"

namespace zrv::test {

class TPaginationServicesScope {
public:
    TPaginationServicesScope()
        : pass(InstalledPostActionPass()), sections(SectionServices),
          tables(TableLayoutServices), lines(LineServices),
          shapes(ShapeLayoutServices), text(TextRecordServices),
          selection(SelectionServices), window(ViewWindowHooks),
          paint(ViewPaintServices), dispatch(DispatchServices), undo(UndoServices)
    {
        InstallPaginationServices();
    }
    ~TPaginationServicesScope()
    {
        InstallPostActionPass(pass);
        SectionServices = sections;
        TableLayoutServices = tables;
        LineServices = lines;
        ShapeLayoutServices = shapes;
        TextRecordServices = text;
        SelectionServices = selection;
        ViewWindowHooks = window;
        ViewPaintServices = paint;
        DispatchServices = dispatch;
        UndoServices = undo;
    }
    TPaginationServicesScope(const TPaginationServicesScope&) = delete;
    TPaginationServicesScope& operator=(const TPaginationServicesScope&) = delete;

private:
    TPostActionPass* pass;
    TSectionServices sections;
    TTableLayoutServices tables;
    decltype(LineServices) lines;
    TShapeLayoutServices shapes;
    decltype(TextRecordServices) text;
    decltype(SelectionServices) selection;
    decltype(ViewWindowHooks) window;
    decltype(ViewPaintServices) paint;
    decltype(DispatchServices) dispatch;
    decltype(UndoServices) undo;
};

} // namespace zrv::test
