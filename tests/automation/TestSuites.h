#pragma once
// The automation test classes, run one after the other by main.cpp.
#include <QObject>

QObject *makeScriptsTest();
QObject *makeStepsTest();
QObject *makeKeysTest();
QObject *makeSizingMessagesTest();
