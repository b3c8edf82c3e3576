-- The two functions callinfo calls on PostgreSQL, over the call records
-- Asterisk writes into the table cdr (cdr_pgsql or cdr_adaptive_odbc).
--
--   psql -h HOST -U USER -d DATABASE -v ON_ERROR_STOP=1 -f postgresql.sql
--
-- callinfo runs  SELECT * FROM <database>.<function>('<call id>')  with the
-- "database" setting of its credential file, so the functions live in a
-- schema named like the database (a plain name in lower case). The names
-- are the credential file's "spCallInfo" and "spRecordInfo".

SELECT current_database() AS callinfo_schema \gset
CREATE SCHEMA IF NOT EXISTS :"callinfo_schema";

-- Only for a database without call records yet: the columns read below.
CREATE TABLE IF NOT EXISTS public.cdr (
  calldate timestamp NOT NULL DEFAULT now(),
  src varchar(80) NOT NULL DEFAULT '',
  dst varchar(80) NOT NULL DEFAULT '',
  duration integer NOT NULL DEFAULT 0,
  billsec integer NOT NULL DEFAULT 0,
  disposition varchar(45) NOT NULL DEFAULT '',
  uniqueid varchar(150) NOT NULL DEFAULT '',
  recordingfile varchar(255) NOT NULL DEFAULT ''
);

-- One row for every id: _found 0 when there is no such call, whose id is
-- still the one asked for, so that an automatic recording of it is found.
-- What the records do not hold comes back as the empty text, as from the
-- MySQL procedures.
DROP FUNCTION IF EXISTS :"callinfo_schema".spGetCallInformation(text);
CREATE FUNCTION :"callinfo_schema".spGetCallInformation(call_id text)
RETURNS TABLE ("_found" integer, id text, calldate text, src text, dst text, duration integer,
               disposition text, monitor text, uniqueid text)
LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN c.uniqueid IS NULL THEN 0 ELSE 1 END,
         coalesce(c.uniqueid::text, call_id),
         coalesce(to_char(c.calldate, 'YYYY-MM-DD HH24:MI:SS'), ''),
         coalesce(c.src::text, ''),
         coalesce(c.dst::text, ''),
         coalesce(c.duration, 0),
         coalesce(c.disposition::text, ''),
         coalesce(c.recordingfile::text, ''),
         call_id
  FROM (SELECT call_id AS wanted) w
  LEFT JOIN LATERAL (SELECT * FROM public.cdr r WHERE r.uniqueid = w.wanted
                     ORDER BY r.calldate DESC LIMIT 1) c ON true
$$;

-- The recording that "force-play" plays; no row when the call has none.
DROP FUNCTION IF EXISTS :"callinfo_schema".spRecordCallInformation(text);
CREATE FUNCTION :"callinfo_schema".spRecordCallInformation(call_id text)
RETURNS TABLE (audio text)
LANGUAGE sql STABLE AS $$
  SELECT r.recordingfile::text FROM public.cdr r
  WHERE r.uniqueid = call_id AND r.recordingfile <> ''
  ORDER BY r.calldate DESC LIMIT 1
$$;
