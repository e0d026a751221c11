#pragma once

#include "app/Platform.h"
#include "app/SystemDebug.h"
#include "tests/support/EngineObjects.h"
#include "tests/support/TestSupport.h"
#include "tests/support/ProcessServices.h"

#include <string>

namespace widgettest {

// Sends the game log into a file of a temporary folder while it lives.
class LogCapture {
public:
    LogCapture() { SystemDebug::Instance()->Open(0, L"log.txt", Platform::WideFromUtf8(dir.str() + "/")); }
    ~LogCapture() { test::RenewLog(); }
    std::string Text() const { return test::ReadFile(dir.str() + "/log.txt"); }
    bool Contains(const std::string& text) const { return Text().find(text) != std::string::npos; }
    int Count(const std::string& text) const { return test::CountContaining(test::ReadLines(dir.str() + "/log.txt"), text); }

    test::TempDir dir;
};

} // namespace widgettest
