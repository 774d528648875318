#include <gtest/gtest.h>

#include "document/Doc.h"

namespace {

// The document module's start and end routines around the whole suite.
class DocumentModuleEnv : public ::testing::Environment {
public:
    void SetUp() override { DocumentModuleStart(1033); }
    void TearDown() override { DocumentModuleEnd(); }
};

[[maybe_unused]] ::testing::Environment* const Env =
    ::testing::AddGlobalTestEnvironment(new DocumentModuleEnv);

}
