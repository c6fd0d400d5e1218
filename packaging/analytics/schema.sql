-- Ringhop's analytics events in ClickHouse (18.16 or later). The game POSTs its batches to
--   http://HOST:8123/?query=INSERT%20INTO%20ringhop.events_buffer%20FORMAT%20JSONEachRow
-- (analyticsCollectorUrl in settings.json), one row a line, the columns below by name.
-- Adding &input_format_skip_unknown_fields=1 lets an older table take the rows of a newer game.
-- The queries (queries/*.sql) read ringhop.events.
--
-- Load it with:  clickhouse-client --multiquery < schema.sql
-- The server's config must name the cluster `ringhop` under <remote_servers>.

CREATE DATABASE IF NOT EXISTS ringhop;

-- One server's share of the events. Each day is a partition of its own, so old days are
-- dropped whole (ALTER TABLE ... DROP PARTITION) and a query over a week reads only that week.
-- Rows are sorted by event and then time: every query asks for a few events over a time range.
CREATE TABLE IF NOT EXISTS ringhop.events_local
(
    event_time DateTime('UTC'),  -- when the game logged it, to the second, in UTC
    event_ms UInt16,             -- and the milliseconds, which order a session's events
    event String,                -- Level_Completed, RewardAd_Completed, ...
    install_id UUID,             -- random, made on the device once; the player can reset it
    session_id UUID,             -- new at each launch
    seq UInt32,                  -- the event's number in its session, from 1
    version String,              -- the game's version
    platform String,             -- desktop or web
    params String                -- the event's parameters as one flat JSON object, read with
                                 -- visitParamExtractString(params, 'level_id') and the like
)
ENGINE = MergeTree
PARTITION BY toDate(event_time)
ORDER BY (event, event_time);

-- The table the game writes to and the queries read: it spreads the rows over the shards of
-- the cluster `ringhop` and asks every shard at query time.
--
-- Shards: each shard is a server (or a set of replicas) with its own events_local; the sharding
-- key sends all the events of one install to the same shard, so the per-install questions
-- (funnel, attempts, day-1 return) are answered by each shard over its own installs. Adding a
-- shard adds its weight to <remote_servers> and takes new rows at once; the old ones stay put.
--
-- Replicas: for a copy of each shard, events_local becomes
--   ENGINE = ReplicatedMergeTree('/clickhouse/tables/{shard}/ringhop/events_local', '{replica}')
-- with the same PARTITION BY and ORDER BY, on servers that share a ZooKeeper, and each shard of
-- <remote_servers> lists its replicas with <internal_replication>true</internal_replication>,
-- so that a row is written to one replica and the others fetch it. A query reads one live
-- replica of each shard.
CREATE TABLE IF NOT EXISTS ringhop.events AS ringhop.events_local
ENGINE = Distributed(ringhop, ringhop, events_local, cityHash64(toString(install_id)));

-- What the games write to. Each game sends a few dozen rows at a time, and every insert into a
-- MergeTree makes a part on disk to merge later: thousands of players inserting directly would
-- make parts faster than the server merges them. The buffer gathers the rows in memory and
-- writes them to ringhop.events in large blocks, after 10 s once it holds 10,000 rows and
-- 10 MB, and at the latest after 60 s or at 1,000,000 rows or 100 MB. Rows still in a buffer
-- are lost if that server stops hard; OPTIMIZE TABLE ringhop.events_buffer writes them out now.
-- Each server of the cluster has a buffer of its own, behind one load balancer for the games.
CREATE TABLE IF NOT EXISTS ringhop.events_buffer AS ringhop.events_local
ENGINE = Buffer(ringhop, events, 16, 10, 60, 10000, 1000000, 10000000, 100000000);
