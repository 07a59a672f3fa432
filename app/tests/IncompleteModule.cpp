// Four of the five entry points a module must export: Plugin is missing, so the host must refuse
// the module before calling anything in it.

extern "C" {
__attribute__((visibility("default"))) const char* AboutString()
{
    return "A module without factories.";
}
__attribute__((visibility("default"))) const char* VersionString()
{
    return "v0.0.0";
}
__attribute__((visibility("default"))) float Version()
{
    return 0.0f;
}
__attribute__((visibility("default"))) int NumPlugs()
{
    return 1;
}
}
