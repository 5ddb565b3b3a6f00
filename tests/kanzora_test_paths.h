#pragma once
// The folder of the test fixtures, fixed at configure time. It is written
// into a generated source file of its own rather than into this header, so
// that the test files that open fixtures compile the same wherever the tree
// stands: a fresh clone elsewhere takes their objects from the compiler cache.

#include <QString>

QString kanzoraTestData();
