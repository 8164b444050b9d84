// Gives the box-art test program its kvo_application_title, a global with external linkage.
const char *kvo_application_title = "boxart tests";
