#pragma once
// The pagination installed for one dialog test. Its scope lives in a file of
// its own: the document's undo records and the dialogs' controls name some
// of the same constants.
#include <memory>

namespace zrv::test {

class TPaginationServicesScope;

struct TPanelPagination {
    TPanelPagination();
    ~TPanelPagination();
    std::unique_ptr<TPaginationServicesScope> Scope;
};

}
