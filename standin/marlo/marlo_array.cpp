/*
 * Builds the data part of a fetch reply for the test server, appending to a reply body whose
 * shared header is already written. array_reply records the data offset and the row count, then
 * takes one of two forms. Either it writes rows in the SQLDA form through sqlda_row, or it writes
 * a descriptor table followed by the values. Those values are laid out column by column in
 * array_columns, or as linked row records in array_rows. describe first converts each column's
 * cells into descriptor-form values, so both layouts share them. The offsets written inside the
 * data part are relative to its start, and every part begins on a 4-byte boundary.
 */
#include "marlo_array.h"

#include <string.h>

#include "marlo_values.h"

namespace marlo {

namespace {

constexpr size_t kFetchRows = 98;  // the request's array count

// The reply body's parts beyond the shared ones.
constexpr size_t kSqlcaMarkAt = 7;  // of the SQLCA identifier
// Offsets, within the data part, of the two 16-bit column counts.
constexpr size_t kDataSqln = 12;
constexpr size_t kDataColumns = 14;
// Offsets within one descriptor: the code byte, the length field, the step, the value offset and
// the indicator offset.
constexpr size_t kDescCode = 1;
constexpr size_t kDescLength = 4;
constexpr size_t kDescStep = 6;
constexpr size_t kDescValue = 8;
constexpr size_t kDescIndicator = 12;
constexpr size_t kLengthField = 4;
// The extension variant that is passed only for descriptor replies in row-record form.
constexpr uint32_t kVariantRecords = 5;
constexpr size_t kWide = 4;
constexpr size_t kNarrow = 2;
// For a national fixed value the step counts two bytes per character.
constexpr uint8_t kNationalFixed = 0xB4;
constexpr size_t kNationalUnit = 2;

// Appends and puts numbers in the server's order.
struct array_writer {
  byte_order o;
  std::vector<uint8_t>& b;
  // Returns the offset of the new zero-filled bytes. Callers keep offsets rather than pointers
  // because resize can move the storage.
  size_t append(size_t n) {
    b.resize(b.size() + n, 0);
    return b.size() - n;
  }
  // Pads with zeros up to a multiple of 4: a size of 13 becomes 16, and 16 stays 16.
  void align() { b.resize((b.size() + 3) & ~size_t{3}, 0); }
  void put16(size_t at, uint16_t v) { o.put16(b.data() + at, v); }
  void put32(size_t at, uint32_t v) { o.put32(b.data() + at, v); }
  void bytes(const std::vector<uint8_t>& v) { b.insert(b.end(), v.begin(), v.end()); }
};

bool array_varying(uint8_t c) {
  return c == 0xA0 || c == 0xA8 || c == 0xC0 || c == 0xC8 || c == 0xB0 || c == 0xB8 || c == 0x90;
}
bool stepped(uint8_t c) { return c == 0x44 || c == 0xA4 || c == 0xC4 || c == 0xB4; }
bool decimal(uint8_t c) { return c == 0x64 || c == 0x6E || c == 0xE4 || c == 0xE6; }
// The low bit, which array_columns and array_rows use as the nullable flag, is masked off first.
// For example, 0x91 becomes 0x90 and gets a 4-byte indicator; codes outside the four listed get 2
// bytes.
size_t indicator_size(uint8_t code) {
  const uint8_t c = code & 0xFE;
  return c == 0x90 || c == 0x94 || c == 0x9A || c == 0x9E ? kWide : kNarrow;
}

// The client's element size of a fixed-length code: the server spaces the
// rows' values with it.
size_t element_size(const byte_order& o, const fetch_entry& d, const fetch_options& options) {
  // With sys_elements the second 16-bit word of the length field is used. A decimal code uses half
  // its first length byte plus one, so 9 gives 5. Any other code uses the first word.
  if (options.sys_elements) return o.u16(d.len + 2);
  if (decimal(d.code & 0xFE)) return d.len[0] / 2u + 1;
  return o.u16(d.len);
}

// A column's descriptor and its rows' values in the descriptor form.
struct column_values {
  uint8_t code = 0;
  uint8_t len[kLengthField] = {};
  std::vector<std::vector<uint8_t>> values;  // one per row
};

std::string describe(const byte_order& o, const fetch_entry& d, const std::vector<std::vector<cell>>& rows, size_t i,
                     column_values* c) {
  // The descriptor's code and length field, also for a reply of no rows.
  std::vector<uint8_t> none;
  // A null cell is described first so that the code and length are set even when there are no
  // rows; its value bytes are discarded.
  if (std::string why = descriptor_column(o.little_endian, d, cell::null_cell(), false, &c->code, c->len,
                                          &none);
      !why.empty()) {
    return why;
  }
  for (const std::vector<cell>& row : rows) {
    std::vector<uint8_t> value;
    if (std::string why = descriptor_column(o.little_endian, d, row[i], false, &c->code, c->len, &value);
        !why.empty()) {
      return why;
    }
    c->values.push_back(std::move(value));
  }
  if (c->code == 0x44) {
    // Bytes come as long as the variable, blank-filled, so that every row
    // has the column's length.
    const uint16_t length = o.u16(d.len);
    // Fills each value with spaces up to the declared length and writes that length back into the
    // field.
    for (std::vector<uint8_t>& v : c->values) v.resize(length, ' ');
    o.put16(c->len, length);
  }
  // The step between rows: one value's bytes (two a character for national values).
  if (stepped(c->code)) {
    const size_t unit = c->code == kNationalFixed ? kNationalUnit : 1;
    // The step sits kDescStep - kDescLength bytes into the length field. A national fixed column
    // of length 10 gets a step of 20.
    o.put16(c->len + (kDescStep - kDescLength), static_cast<uint16_t>(unit * o.u16(c->len)));
  }
  return "";
}

void put_indicator(array_writer& w, size_t at, size_t size, int32_t indicator) {
  if (size == kWide) {
    w.put32(at, static_cast<uint32_t>(indicator));
  } else {
    w.put16(at, static_cast<uint16_t>(indicator));
  }
}

// Column arrays: each column's values of all rows, then its indicators.
void array_columns(array_writer& w, size_t data, const std::vector<fetch_entry>& d, const std::vector<column_values>& cols,
                   const std::vector<std::vector<cell>>& rows, const fetch_options& options) {
  for (size_t i = 0; i < cols.size(); ++i) {
    const column_values& c = cols[i];
    // Descriptor i lies at data + kDescHead + kDescSize * i, inside the table reserved by
    // array_reply.
    const size_t desc = data + kDescHead + kDescSize * i;
    w.align();
    w.put32(desc + kDescValue, static_cast<uint32_t>(w.b.size() - data));
    if (array_varying(c.code)) {
      // Varying codes get a table of per-row offsets. A null row keeps its zero entry and adds no
      // bytes.
      const size_t table = w.append(sizeof(uint32_t) * rows.size());
      for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r][i].null) continue;
        w.align();
        w.put32(table + sizeof(uint32_t) * r, static_cast<uint32_t>(w.b.size() - data));
        w.bytes(c.values[r]);
      }
    } else {
      // Stepped codes take their values exactly as describe sized them. Other codes are padded
      // with zeros to the client's element size.
      const size_t room = stepped(c.code) ? 0 : element_size(w.o, d[i], options);
      for (const std::vector<uint8_t>& v : c.values) {
        w.bytes(v);
        if (v.size() < room) w.append(room - v.size());
      }
    }
    // A column without the nullable bit gets no indicator array, and its descriptor's indicator
    // offset stays zero.
    if ((d[i].code & 1) == 0) continue;
    w.align();
    w.put32(desc + kDescIndicator, static_cast<uint32_t>(w.b.size() - data));
    const size_t size = indicator_size(d[i].code);
    const size_t at = w.append(size * rows.size());
    for (size_t r = 0; r < rows.size(); ++r) put_indicator(w, at + size * r, size, indicator_of(w.o.little_endian, d[i], rows[r][i]));
  }
}

// Row records: the next record, the row's value offsets, the indicators
// of its nullable columns; then the value-offset array and the values.
void array_rows(array_writer& w, size_t data, const std::vector<fetch_entry>& d, const std::vector<column_values>& cols,
                 const std::vector<std::vector<cell>>& rows) {
  // Each record's first word is filled once the next record's position is known, so the last
  // record's link stays zero. previous holds the absolute position of the preceding record.
  size_t previous = 0;
  for (size_t r = 0; r < rows.size(); ++r) {
    w.align();
    const size_t record = w.b.size();
    if (r > 0) w.put32(previous, static_cast<uint32_t>(record - data));
    previous = record;
    // The record's two words: the link to the next record and the offset of its value-offset
    // array.
    w.append(2 * sizeof(uint32_t));
    for (size_t i = 0; i < cols.size(); ++i) {
      if ((d[i].code & 1) == 0) continue;
      const size_t size = indicator_size(d[i].code);
      put_indicator(w, w.append(size), size, indicator_of(w.o.little_endian, d[i], rows[r][i]));
    }
    w.align();
    // A null column keeps a zero entry in the row's offset array.
    const size_t offsets = w.append(sizeof(uint32_t) * cols.size());
    w.put32(record + sizeof(uint32_t), static_cast<uint32_t>(offsets - data));
    for (size_t i = 0; i < cols.size(); ++i) {
      if (rows[r][i].null) continue;
      w.align();
      w.put32(offsets + sizeof(uint32_t) * i, static_cast<uint32_t>(w.b.size() - data));
      w.bytes(cols[i].values[r]);
    }
  }
}

}  // namespace

int16_t array_count(bool little_endian, const std::vector<uint8_t>& packet) {
  // A packet too short to hold the count gives 0.
  if (packet.size() < kFetchRows + sizeof(uint16_t)) return 0;
  return static_cast<int16_t>(byte_order{little_endian}.u16(packet.data() + kFetchRows));
}

std::string array_reply(bool little_endian, bool descriptors, const std::vector<fetch_entry>& d,
                        const std::vector<std::vector<cell>>& rows, const fetch_options& options,
                        std::vector<uint8_t>* head) {
  array_writer w{byte_order{little_endian}, *head};
  // Only the first row's width is compared with the descriptors; with no rows the descriptor count
  // is used.
  const size_t columns = rows.empty() ? d.size() : std::min(rows.front().size(), d.size());
  w.align();
  const size_t data = w.b.size();
  w.put32(kBodyData, static_cast<uint32_t>(data));
  // The status block's position is read from kBodyStatus, and the row count is written at
  // kStatusRows inside it.
  w.put16(w.o.u32(head->data() + kBodyStatus) + kStatusRows, static_cast<uint16_t>(rows.size()));
  if (!descriptors) {
    // Whether the SQLCA identifier's mark byte is blank is passed to sqlda_row for every row.
    const bool carry = (*head)[w.o.u32(head->data() + kBodySqlca) + kSqlcaMarkAt] == ' ';
    w.put16(w.append(sizeof(uint16_t)), static_cast<uint16_t>(columns));
    for (const std::vector<cell>& row : rows) {
      if (std::string why = sqlda_row(little_endian, d, row, carry, head); !why.empty()) return why;
    }
  } else {
    w.append(kDescHead + kDescSize * columns);
    w.put16(data + kDataSqln, static_cast<uint16_t>(columns));
    w.put16(data + kDataColumns, static_cast<uint16_t>(columns));
    std::vector<column_values> cols(columns);
    for (size_t i = 0; i < columns; ++i) {
      if (std::string why = describe(w.o, d[i], rows, i, &cols[i]); !why.empty()) return why;
      const size_t desc = data + kDescHead + kDescSize * i;
      (*head)[desc + kDescCode] = static_cast<uint8_t>(cols[i].code | (d[i].code & 1));
      memcpy(head->data() + desc + kDescLength, cols[i].len, kLengthField);
    }
    if (options.row_records) {
      array_rows(w, data, d, cols, rows);
    } else {
      array_columns(w, data, d, cols, rows, options);
    }
  }
  append_extension(little_endian, options.flags, descriptors && options.row_records ? kVariantRecords : 0, head);
  // The total is written last, so it includes the extension.
  w.put32(kBodyTotal, static_cast<uint32_t>(head->size()));
  return "";
}

}  // namespace marlo
