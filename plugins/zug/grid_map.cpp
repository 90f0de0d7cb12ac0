/*
 * Holds a picture's size and a column and row count, and computes a cell's rectangle from them on
 * request; the picture's pixels are not kept here. The numbers arrive through set_grid, called by
 * create_new and load, or through copy, and save writes them in the order load reads them. The
 * texts from get_info and get_map_name live in member strings, so a returned pointer holds only
 * until the same getter is called again.
 */
#include "grid_map.h"

#include "foundation/chunk_reader.h"
#include "foundation/chunk_writer.h"

void ZugGridMapC::copy(EditableBlockC* other)
{
    auto* o = static_cast<ZugGridMapC*>(other);
    if (!o || o == this)
        return;
    // The name is taken whole: it may hold NUL bytes read from a document.
    m_sName = o->m_sName;
    m_ui16Width = o->m_ui16Width;
    m_ui16Height = o->m_ui16Height;
    m_ui16Columns = o->m_ui16Columns;
    m_ui16Rows = o->m_ui16Rows;
}

void ZugGridMapC::set_grid(const char* name, uint16_t width, uint16_t height, uint16_t columns, uint16_t rows)
{
    m_sName = name ? name : "";
    m_ui16Width = width;
    m_ui16Height = height;
    m_ui16Columns = columns;
    m_ui16Rows = rows;
}

bool ZugGridMapC::create_new(uint32_t)
{
    // Two columns and two rows on 256 x 256 give four cells of 128 x 128.
    set_grid("Grid Map", 256, 256, 2, 2);
    return true;
}

int32_t ZugGridMapC::save(ChunkWriterC* writer)
{
    writer->start_chunk(0x1000, 1);
    write_stored_text(writer, m_sName, 255);
    writer->write(&m_ui16Width, 2);
    writer->write(&m_ui16Height, 2);
    writer->write(&m_ui16Columns, 2);
    const int32_t status = writer->write(&m_ui16Rows, 2);
    writer->complete_chunk();
    return status;
}

int32_t ZugGridMapC::load(ChunkReaderC* reader)
{
    for (;;) {
        int32_t status = reader->next_chunk();
        if (status == CHUNK_END)
            return CHUNK_OK;
        if (status != CHUNK_OK)
            return status;
        int32_t result = CHUNK_OK;
        if (reader->get_chunk_id() == 0x1000 && reader->get_chunk_version() == 1) {
            std::string name;
            // The values wait in locals, in the order width, height, columns, rows, so a chunk
            // refused for its cell count leaves the present grid as it was.
            uint16_t v[4] = {0, 0, 0, 0};
            reader->read_text(name);
            for (uint16_t& x : v)
                result = reader->read(&x, 2);
            if (chunk_ok(result)) {
                if (static_cast<int32_t>(v[2]) * v[3] > MAX_CELLS) {
                    reader->add_error_message("Zug Grid Map: more cells than 4096.");
                    result = CHUNK_ERR_FORMAT;
                } else {
                    set_grid(name.c_str(), v[0], v[1], v[2], v[3]);
                }
            }
        }
        // The chunk is left before result is tested, so a refused chunk is closed too. A chunk
        // with another id or version keeps result at CHUNK_OK and is passed over.
        status = reader->exit_chunk();
        if (!chunk_ok(result))
            return result;
        if (!chunk_ok(status))
            return status;
    }
}

const char* ZugGridMapC::get_info()
{
    m_sInfo = std::to_string(m_ui16Columns) + " x " + std::to_string(m_ui16Rows) + " cells of a " +
              std::to_string(m_ui16Width) + " x " + std::to_string(m_ui16Height) + " picture";
    return m_sInfo.c_str();
}

uint16_t ZugGridMapC::get_map_count() { return static_cast<uint16_t>(m_ui16Columns * m_ui16Rows); }

const char* ZugGridMapC::get_map_name(int32_t index)
{
    // Indices start at 0 and names at 1. The index is not compared with the cell count, so one
    // past the last cell gets a name too.
    m_sMapName = "cell " + std::to_string(index + 1);
    return m_sMapName.c_str();
}

void ZugGridMapC::get_map_rect(uint16_t index, uint16_t corners[8])
{
    // Corners in picture pixels with y up (the picture's rows are stored
    // bottom-up): lower-left, lower-right, upper-right, upper-left.
    for (int i = 0; i < 8; ++i)
        corners[i] = 0;
    // The zero tests protect the divisions below; an index past the last cell leaves the caller
    // eight zeros.
    if (m_ui16Columns == 0 || m_ui16Rows == 0 || index >= get_map_count())
        return;
    const int32_t col = index % m_ui16Columns;
    const int32_t row = index / m_ui16Columns;
    // Whole-number division drops the remainder: a width of 100 in 3 columns gives cells of 33,
    // and the last pixel column belongs to no cell.
    const int32_t cw = m_ui16Width / m_ui16Columns;
    const int32_t ch = m_ui16Height / m_ui16Rows;
    const auto x0 = static_cast<uint16_t>(col * cw);
    const auto x1 = static_cast<uint16_t>((col + 1) * cw);
    // Rows count from the top while y grows upward, hence the subtraction. On a 256 x 256 picture
    // in 2 x 2 cells, index 2 is column 0, row 1: x runs from 0 to 128 and y from 0 to 128, the
    // lower left quarter.
    const auto y1 = static_cast<uint16_t>(m_ui16Height - row * ch);
    const auto y0 = static_cast<uint16_t>(m_ui16Height - (row + 1) * ch);
    const uint16_t c[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
    for (int i = 0; i < 8; ++i)
        corners[i] = c[i];
}
