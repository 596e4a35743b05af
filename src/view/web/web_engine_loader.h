#pragma once
// Loads the web engine plug-in on first use and hands out its provider. Before the engine starts, a client run
// by root gets "--no-sandbox" (the engine refuses to run as root otherwise); nobody else does.

class WebContentProvider;

namespace WebEngineLoader {
/// The provider, loading the plug-in now when it was not yet; nullptr when it cannot be loaded.
WebContentProvider* provider();
/// Whether the plug-in is loaded (only after a web page was first shown).
bool isLoaded();
} // namespace WebEngineLoader
