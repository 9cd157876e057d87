// Turns files into one C++ source holding their bytes, so the program carries its resources.
// Usage: embed_resources out.cpp name=path [name=path ...]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: embed_resources out.cpp name=path...\n");
    return 1;
  }
  std::string out;
  out += "// Generated at build time; do not edit.\n#include <cstddef>\n#include <cstdint>\n";
  out += "#include \"platform/resources.h\"\nnamespace platform {\n";
  std::vector<std::string> names;
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    auto eq = arg.find('=');
    if (eq == std::string::npos) {
      std::fprintf(stderr, "embed_resources: bad argument %s\n", argv[i]);
      return 1;
    }
    std::string name = arg.substr(0, eq), path = arg.substr(eq + 1);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "embed_resources: cannot read %s\n", path.c_str());
      return 1;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    out += "static const std::uint8_t res_" + std::to_string(names.size()) + "[] = {";
    for (size_t k = 0; k < bytes.size(); ++k) {
      if (k % 24 == 0) out += "\n";
      out += std::to_string(bytes[k]) + ",";
    }
    out += "0};\n";  // a trailing zero so text resources are also C strings
    names.push_back(name);
    out += "static const std::size_t res_size_" + std::to_string(names.size() - 1) + " = " +
           std::to_string(bytes.size()) + ";\n";
  }
  out += "const resource_entry embedded_resources[] = {\n";
  for (size_t i = 0; i < names.size(); ++i)
    out += "  {\"" + names[i] + "\", res_" + std::to_string(i) + ", res_size_" + std::to_string(i) + "},\n";
  out += "  {nullptr, nullptr, 0}};\n}  // namespace platform\n";
  std::ofstream o(argv[1], std::ios::binary);
  o << out;
  return o ? 0 : 1;
}
