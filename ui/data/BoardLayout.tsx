import { Outlet, useParams } from 'react-router';

// A board: its catalog and, as the child route, an open thread. The panes,
// the divider and the catalog come with the board browsing work.
export function BoardLayout() {
  const { boardId = '' } = useParams();
  return (
    <div className="flex h-full min-h-0" data-testid="board-layout">
      <section className="pane-scrollbar min-w-0 flex-1 overflow-y-auto">
        <Outlet context={boardId} />
      </section>
    </div>
  );
}
