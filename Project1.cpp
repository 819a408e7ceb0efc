// The window's process entry.
#include "Unit1.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"

int main() {
  try {
    vcl::Application->Initialize();
    vcl::Application->CreateForm(Form1);
    vcl::Application->Run();
  } catch (const vcl::Exception& e) {
    vcl::Application->ShowException(e);
  }
  return 0;
}
