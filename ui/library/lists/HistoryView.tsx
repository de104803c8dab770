import { useShallow } from 'zustand/react/shallow';
import { useHistoryStore } from '../../data/library';
import { truncate } from '../../data/thread';
import { RowRemoveButton } from './glyphs';
import { ListRow, PersonalListPage } from './PersonalListPage';
import { countText } from '../../core/countText';

export const HISTORY_TITLE_LENGTH = 80;

export function HistoryView() {
  const { entries, removeEntry, clearHistory } = useHistoryStore(
    useShallow((s) => ({ entries: s.entries, removeEntry: s.removeEntry, clearHistory: s.clearHistory })),
  );
  return (
    <PersonalListPage
      title="History"
      count={entries.length}
      clearLabel="Clear All"
      onClear={clearHistory}
      emptyTitle="No history"
      emptyDescription="Threads you visit will appear here"
    >
      {entries.map((e) => (
        <ListRow
          key={e.id}
          boardId={e.boardId}
          threadNo={e.threadNo}
          detail={countText(e.totalPosts, 'post')}
          time={e.timestamp}
          text={truncate(e.title ?? '', HISTORY_TITLE_LENGTH)}
          pictureUrl={e.thumbnail}
          action={<RowRemoveButton title="Remove" onClick={() => removeEntry(e.boardId, e.threadNo)} />}
        />
      ))}
    </PersonalListPage>
  );
}
