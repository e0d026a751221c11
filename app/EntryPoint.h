#pragma once

// The whole life of the program on the main thread; returns the process exit
// status. main() only forwards to it, so the end-to-end tests can run it.
int TindervaleMain(int argc, char** argv);
