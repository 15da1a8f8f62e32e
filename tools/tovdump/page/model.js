// The report as the views read it: its streams, the computer, the devices
// (flat rows in pre-order, each naming its parent row and what changed from
// the row before, texts by their place in one list), the services and the
// three event logs.

const STREAM_NAMES = ["DevMan", "Services", "EvLog_System", "EvLog_Norvan", "EvLog_Security"];
const LOG_STREAMS = ["EvLog_System", "EvLog_Norvan", "EvLog_Security"];
const NO_ROWS = [];

class Devices {
  constructor(record) {
    this.rows = record && Array.isArray(record.devices) ? record.devices : NO_ROWS;
    const keys = record && Array.isArray(record.device_keys) ? record.device_keys : [];
    this.texts = record && Array.isArray(record.device_texts) ? record.device_texts : [];
    this.field = {};
    this.isText = {};
    keys.forEach(([key, isText], i) => {
      this.field[key] = i;
      this.isText[key] = isText;
    });
    this.columns = {};
  }

  // The tree's shape (each row's depth and children, the top rows), made
  // when a view first needs it; the first screen does not.
  shape() {
    if (this.shaped) return this.shaped;
    const count = this.rows.length;
    const shape = { depth: new Int32Array(count), children: new Array(count), top: [] };
    for (let i = 0; i < count; i++) {
      const parent = this.parent(i);
      if (parent >= 0) {
        shape.depth[i] = shape.depth[parent] + 1;
        (shape.children[parent] || (shape.children[parent] = [])).push(i);
      } else {
        shape.top.push(i);
      }
    }
    this.shaped = shape;
    return shape;
  }

  get top() { return this.shape().top; }

  depth(i) { return this.shape().depth[i]; }

  // Fields' values of all rows (a text field's as places in this.texts),
  // made on first use in one pass over the rows' changes (each row holds only
  // what differs from the row before it).
  columnsOf(keys) {
    const wanted = keys.filter((key) => !this.columns[key] && this.field[key] !== undefined);
    if (wanted.length) {
      const slot = new Int32Array(Object.keys(this.field).length).fill(-1);  // field: its place in wanted
      wanted.forEach((key, n) => { slot[this.field[key]] = n; });
      const values = wanted.map(() => new Array(this.rows.length));
      const current = wanted.map(() => 0);
      for (let i = 0; i < this.rows.length; i++) {
        const changes = this.rows[i][1];
        for (let at = 0; at < changes.length; at += 2) {
          const n = slot[changes[at]];
          if (n >= 0) current[n] = changes[at + 1];
        }
        for (let n = 0; n < wanted.length; n++) values[n][i] = current[n];
      }
      wanted.forEach((key, n) => { this.columns[key] = values[n]; });
    }
    return keys.map((key) => this.columns[key]);
  }

  get count() { return this.rows.length; }

  get(i, key) {
    if (this.field[key] === undefined) return "";
    const value = (this.columns[key] || this.columnsOf([key])[0])[i];
    if (value === undefined) return "";
    return this.isText[key] ? this.texts[value] : value;
  }

  parent(i) {
    const parent = this.rows[i][0];
    return parent >= 0 && parent < i ? parent : -1;
  }

  kids(i) { return this.shape().children[i] || NO_ROWS; }

  configurations(i) { return this.rows[i][2] || NO_ROWS; }

  name(i) {
    return this.get(i, "friendly_name") || this.get(i, "device_desc") || this.get(i, "device_id") || "Device " + i;
  }

  problem(i) { return Number(this.get(i, "problem")) || 0; }

  // The rows from the top of the tree down to i's parent.
  ancestors(i) {
    const path = [];
    for (let at = this.parent(i); at >= 0; at = this.parent(at)) path.push(at);
    return path.reverse();
  }

  isAncestor(a, b) {
    for (let at = this.parent(b); at >= 0; at = this.parent(at)) if (at === a) return true;
    return false;
  }

  // Rows whose texts contain every word of the query, ignoring case: each
  // word is looked for once in each distinct text, then rows are matched by
  // the places of their texts.
  search(query) {
    const words = query.toLowerCase().split(/\s+/).filter(Boolean);
    if (!words.length || !this.count) return [];
    if (!this.lowerTexts) this.lowerTexts = this.texts.map((text) => text.toLowerCase());
    const hits = words.map((word) => {
      const hit = new Uint8Array(this.texts.length);
      this.lowerTexts.forEach((text, place) => { if (text.includes(word)) hit[place] = 1; });
      return hit;
    });
    const columns = this.columnsOf(Object.keys(this.field).filter((key) => this.isText[key]));
    const found = [];
    for (let i = 0; i < this.rows.length; i++) {
      if (hits.every((hit) => columns.some((places) => hit[places[i]]))) found.push(i);
    }
    return found;
  }
}

class Report {
  constructor(data) {
    this.data = data;
    this.file = data.file || "";
    this.fileError = data.file_error || "";
    const streams = data.streams || {};
    this.streams = STREAM_NAMES.map((name) => Object.assign({ name }, streams[name] || { status: "absent" }));
    this.otherElements = data.other_elements || [];
    const devMan = this.record("DevMan");
    this.system = devMan ? devMan.system_info : null;
    this.devices = new Devices(devMan);
    const services = this.record("Services");
    this.services = services && Array.isArray(services.services) ? services.services : [];
    this.serviceByName = new Map();
    this.services.forEach((service, i) => {
      const key = service.service_name.toLowerCase();
      if (!this.serviceByName.has(key)) this.serviceByName.set(key, i);
    });
    this.logs = LOG_STREAMS.map((stream) => {
      const record = this.record(stream);
      return { stream, name: stream.slice(6), record, events: record ? record.events : [] };
    });
  }

  record(stream) {
    const found = this.streams.find((s) => s.name === stream);
    return found && found.record ? found.record : null;
  }

  service(name) {
    const i = this.serviceByName.get(String(name).toLowerCase());
    return i === undefined ? -1 : i;
  }

  get computerName() {
    return this.system ? this.system.computer_name : "";
  }
}

// The fields of an event's record the views show, with its texts.
function eventView(event, log) {
  const record = event.record || {};
  return {
    event,
    log,
    type: record.type === undefined ? "" : record.type,
    time: record.time_generated || "",
    source: record.source || "",
    id: record.event_code,
    category: event.category || (record.event_category ? String(record.event_category) : ""),
    user: event.user || record.user_sid || "",
    message: event.message || "",
  };
}

// The events of a log, newest first; events without a whole record last.
function logEvents(log) {
  const views = log.events.map((event) => eventView(event, log));
  return views.map((view, i) => [view, i]).sort((a, b) => {
    if (a[0].time !== b[0].time) {
      if (!a[0].time) return 1;
      if (!b[0].time) return -1;
      return a[0].time < b[0].time ? 1 : -1;
    }
    return a[1] - b[1];
  }).map((pair) => pair[0]);
}

function firstLine(text) {
  const line = text.split(/\r?\n/).find((l) => l.trim() !== "") || "";
  return line.length > 160 ? line.slice(0, 159) + "\u2026" : line;
}
