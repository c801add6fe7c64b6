// Built only to show that the core library links on its own (see CMakeLists.txt); never run.
int main() { return 0; }
