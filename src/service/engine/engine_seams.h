#pragma once
// Everything outside the process that a tunnel engine touches.

class Clock;
class Environment;
class FileSystem;
class NetworkInterfaces;
class PreferenceStore;
class ProcessRunner;

struct EngineSeams {
    Clock& clock;
    ProcessRunner& runner;
    FileSystem& files;
    Environment& environment;
    NetworkInterfaces& interfaces;
    PreferenceStore& preferences;
};
