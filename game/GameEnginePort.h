#pragma once

class EnginePort;

// The game's side of the engine's port: window activation pauses
// and resumes the board, a close request sets the board's exit flag, screen
// changes follow the current player's options and reach the board, and the
// full-screen key stores the mode in the players file. The entry point
// installs it (CEngineLib::SetPort) before the engine starts.
EnginePort& GameEnginePort();
