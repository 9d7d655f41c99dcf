#pragma once

// The headers that nearly every test unit parses, precompiled once and reused
// by every test target (cmake/Tessaro.cmake): each unit then skips the seconds
// that GoogleTest, Qt Core, Eigen and the standard library cost it.
#include "core/testsupport/TestPaths.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
