#pragma once

#include <QObject>

#include <functional>
#include <memory>

// Each test directory builds one executable; every QtTest class in it registers itself with
// ZORVEK_TEST(Class) and the shared main runs them all (or the one named as the first argument).
using TestFactory = std::function<std::unique_ptr<QObject>()>;
bool registerTestClass(const char* name, TestFactory factory);

#define ZORVEK_TEST(Class)                                            \
  static const bool zorvekTestRegistered_##Class = registerTestClass( \
      #Class, [] { return std::unique_ptr<QObject>(new Class); })
