// The plug-in exports its entry points as extern "C" symbols; none yet.
