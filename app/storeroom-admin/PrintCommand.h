#pragma once

// storeroom-admin … print TABLE BILLNO [--template ID] --pdf FILE
bool isPrintCommand(int argc, char **argv);
int runPrintCommand(int argc, char **argv);
