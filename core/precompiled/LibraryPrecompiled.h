#pragma once

// The system headers that nearly every library unit parses (Qt Core and the
// standard library: two to three seconds a unit otherwise), precompiled once
// and reused by every library (cmake/Tessaro.cmake).
#include "LibraryPrecompiledStd.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QVariant>
#include <QVector>
