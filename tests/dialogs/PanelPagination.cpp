#include "tests/dialogs/PanelPagination.h"

#include "tests/support/PaginationScope.h"

namespace zrv::test {

TPanelPagination::TPanelPagination() : Scope(std::make_unique<TPaginationServicesScope>()) {}
TPanelPagination::~TPanelPagination() = default;

}
