// The test executables' common headers on top of the viewer's own: each test is
// one file, so the Qt Test headers would otherwise be parsed once per test.
#pragma once

#include "precompiled.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
