#pragma once

// storeroom-admin … analysis NAME --from D --to D [filters] | analysis --list
bool isAnalysisCommand(int argc, char **argv);
int runAnalysisCommand(int argc, char **argv);
