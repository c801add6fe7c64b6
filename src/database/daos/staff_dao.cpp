/*
 * Stores a batch of staff members in the local table and reads them all back sorted by name. Each
 * batch runs as one job on the database worker, inside one transaction. A member that gives every
 * column goes through one keyed prepared upsert, and its text parameters are bound without copying
 * from a reused buffer. A member missing any column falls back to the general upsert, so the
 * stored values of the columns it leaves out stay as they are.
 */
#include "database/daos/staff_dao.h"

#include "database/daos/dao_support.h"

#include <string>

namespace {

// The whole member in one prepared statement: the list comes from the server in full, so every
// column is given and an existing row takes all of them.
constexpr const char* kUpsertMember =
    "INSERT INTO \"local_staff_members\" (\"id\", \"name\", \"email\", \"phone_number\", \"staff_id\", "
    "\"branch_id\", \"role\", \"is_active\", \"must_change_password\", \"updated_at\") "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT(\"id\") DO UPDATE SET \"name\" = excluded.\"name\", "
    "\"email\" = excluded.\"email\", \"phone_number\" = excluded.\"phone_number\", "
    "\"staff_id\" = excluded.\"staff_id\", \"branch_id\" = excluded.\"branch_id\", \"role\" = excluded.\"role\", "
    "\"is_active\" = excluded.\"is_active\", \"must_change_password\" = excluded.\"must_change_password\", "
    "\"updated_at\" = excluded.\"updated_at\"";

// True only when all ten columns are given. One absent column, such as phone_number, sends the
// member to the general upsert instead of the statement that writes all ten.
bool givesEveryColumn(const LocalStaffMembersCompanion& m) {
  return m.id.present() && m.name.present() && m.email.present() && m.phoneNumber.present() &&
         m.staffId.present() && m.branchId.present() && m.role.present() && m.isActive.present() &&
         m.mustChangePassword.present() && m.updatedAt.present();
}

// The texts of one member, kept (and their room reused) while its statement runs.
struct MemberTexts {
  // Seven slots, one for each text parameter 1 to 7; parameters 8 to 10 are integers or null and
  // need no kept text.
  std::string values[7];
  void bind(SQLite::Statement& st, int index, const QString& text) {
    // The slot is the parameter index minus one, so parameter 1 (id) uses values[0]. Each member
    // overwrites the same slot, and the string must stay alive while the statement runs because
    // bindNoCopy does not copy it.
    std::string& kept = values[index - 1];
    const QByteArray utf8 = text.toUtf8();
    kept.assign(utf8.constData(), size_t(utf8.size()));
    st.bindNoCopy(index, kept);
  }
  void bind(SQLite::Statement& st, int index, const std::optional<QString>& text) {
    // An absent optional binds SQL NULL, not an empty text.
    if (text)
      bind(st, index, *text);
    else
      st.bind(index);
  }
};

}  // namespace

QCoro::Task<void> StaffDao::upsertStaff(SessionTicket asked, std::vector<LocalStaffMembersCompanion> members) {
  // An empty batch returns before any job reaches the worker, so no transaction is opened.
  if (members.empty()) co_return;
  auto job = [asked, members = std::move(members)](DbJobContext& c) {
    // Checked on the worker before the transaction, so a session that ended while the job waited
    // writes nothing.
    asked.require();
    c.transaction([&] {
      MemberTexts texts;
      for (const LocalStaffMembersCompanion& m : members) {
        // A record that leaves a column out keeps the stored value of it: the general upsert.
        if (!givesEveryColumn(m)) {
          query::insert(c, m, query::Mode::Upsert);
          continue;
        }
        // The static key gives every call the same name for the keyed prepare; the lambda supplies
        // the SQL text.
        static const std::string key = "\x01staff member upsert";
        SQLite::Statement& statement = c.prepareKeyed(key, [] { return std::string(kUpsertMember); });
        texts.bind(statement, 1, *m.id);
        texts.bind(statement, 2, *m.name);
        texts.bind(statement, 3, *m.email);
        texts.bind(statement, 4, *m.phoneNumber);
        texts.bind(statement, 5, *m.staffId);
        texts.bind(statement, 6, *m.branchId);
        texts.bind(statement, 7, *m.role);
        // Booleans are stored as the integers 1 and 0.
        statement.bind(8, *m.isActive ? 1 : 0);
        statement.bind(9, *m.mustChangePassword ? 1 : 0);
        // A present but null updated_at binds NULL; otherwise the time is stored as whole Unix
        // seconds.
        if (*m.updatedAt)
          statement.bind(10, static_cast<int64_t>(table_detail::toUnixSeconds(**m.updatedAt)));
        else
          statement.bind(10);
        statement.exec();
        c.markChanged("local_staff_members");
      }
    });
  };
  co_await db_.run(std::move(job));
}

QCoro::Task<std::vector<LocalStaffMember>> StaffDao::getAllStaff() {
  // Every row, active or not, ordered by name as the database compares it.
  auto job = [](DbJobContext& c) { return query::select<LocalStaffMember>(c, "ORDER BY \"name\""); };
  co_return co_await db_.run(std::move(job));
}
