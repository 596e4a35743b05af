#pragma once
// What a start at login does with the window. Started at login, signed in, with auto-connect restoring the last
// server, the kill switch on and the data-collection consent given, the client connects from the tray and leaves
// the window hidden until it is asked for. Anything else starts as usual, window first: the user has something to
// see or answer there, or no tray would bring the window back.

class PreferenceStore;

/// True when this start may keep the window hidden in the tray. `startedAtLogin`: the login entry's argument was
/// given; `trayAvailable`: the desktop has a tray to show the icon in.
bool waitsInTrayAtLogin(const PreferenceStore& preferences, bool startedAtLogin, bool trayAvailable);
