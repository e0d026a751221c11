// The third-party and standard headers that nearly every test includes,
// compiled once per build tree and shared by the test programs. Only headers
// that change with the system's packages belong here: a project header would
// make every test rebuild whenever it changes.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>
