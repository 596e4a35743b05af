#pragma once
// Registers the screens of this folder under their route names, so that the root application can show the
// splash by name. Run once before the root application starts.

void registerDesktopRoutes();
