// The thread-local storage directory of a mapped PE32+ image: the template
// a new thread's block is copied from, the slot that receives the image's
// TLS index, and the callbacks to run on process and thread attach. Read
// after relocation, so every address is where the image now lies; each is
// checked to fall inside a section of the mapped image.
#pragma once

#include <cstdint>
#include <vector>

#include "classes/pe_error.h"
#include "classes/pe_image.h"

namespace zx {

constexpr uint32_t PE_TLS_CALLBACK_MAX = 256;

struct PeTlsC {
    bool m_bPresent = false;
    // Addresses in the mapped image; the template is [start, end).
    uint64_t m_u64TemplateStart = 0;
    uint64_t m_u64TemplateEnd = 0;
    uint64_t m_u64IndexSlot = 0; // 0 when the image keeps no index
    uint32_t m_u32ZeroFill = 0;  // bytes of zeros after the template
    std::vector<uint64_t> m_rCallbacks;
};

// Reads the TLS directory of `image`, mapped at `mapped` and relocated to
// `base`. An image without one gives a PeTlsC that is not present.
bool read_pe_tls(const PeImageC& image, const uint8_t* mapped, uint64_t base, PeTlsC& tls, PeFaultC& fault);

} // namespace zx
