// Placeholder unit so the front-end library always has a source.
namespace wykvex { int FrontendPlaceholder() { return 0; } }
