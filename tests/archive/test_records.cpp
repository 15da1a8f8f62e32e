// The test records. Chains and trees are deleted iteratively: the deep-graph
// tests build tens of thousands of elements on a small stack.
#include "tests/archive/test_records.h"

#include <vector>

IMPLEMENT_SERIAL(TPlain, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(TEmpty, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(TEmptyDerived, TEmpty, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(TOther, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(TStrict, CObject, 1)
IMPLEMENT_SERIAL(TestServiceList, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(TestService, CObject, VERSIONABLE_SCHEMA | 2)
IMPLEMENT_SERIAL(TLink, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(TNode, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(TTreeNode, CObject, VERSIONABLE_SCHEMA | 3)

namespace {

// Deletes a singly linked chain without recursion.
template <class T, class Next>
void DeleteChain(T* pFirst, Next next) {
  // next returns a reference to the element's own link field, so the link can be cleared before
  // the delete. The element's destructor then finds a null link and deletes nothing more, and a
  // chain of any length costs one destructor frame at a time.
  while (pFirst != nullptr) {
    T* pFollowing = next(pFirst);
    next(pFirst) = nullptr;
    delete pFirst;
    pFirst = pFollowing;
  }
}

// A link that owns its target must not point at an object read before.
template <class T>
T* OwnedTarget(const CArchive::LoadedRef& ref) {
  // A loaded reference whose object is not new points back at an object already read, which
  // already has an owner. Owning it here would give it two owners, so the load fails with
  // badIndex. A null reference passes through as null.
  if (ref.pObject != nullptr && !ref.bNew) throw CArchiveException(CArchiveException::badIndex);
  return static_cast<T*>(ref.pObject);
}

}  // namespace

void TPlain::Serialize(CArchive& ar) {
  // This is set on store as well as on load; only a load after the last store leaves the file's
  // schema here.
  m_nSchemaSeen = ar.GetObjectSchema();
  if (ar.IsStoring()) {
    ar << m_dwValue << m_strText;
  } else {
    ar >> m_dwValue >> m_strText;
  }
}

TestServiceList::~TestServiceList() {
  // Only the chain from m_pFirst is deleted. m_pLast is an element of that same chain and must not
  // be deleted again.
  DeleteChain(m_pFirst, [](TestService* p) -> TestService*& { return p->m_pNext; });
}

TestService* TestServiceList::Add(const std::string& strName) {
  auto* pService = new TestService;
  pService->m_strName = strName;
  (m_pLast != nullptr ? m_pLast->m_pNext : m_pFirst) = pService;
  m_pLast = pService;
  ++m_nCount;
  return pService;
}

void TestServiceList::Serialize(CArchive& ar) {
  // Called in both directions, so store and load register this object at the same point of the
  // record.
  ar.MapObject(this);
  ar.GetObjectSchema();
  if (ar.IsStoring()) {
    // m_pFirst writes the whole chain through each element's m_pNext. By the time m_pLast is
    // written, it has already been written inside that chain.
    ar << m_nCount << m_pFirst << m_pLast;
  } else {
    ar >> m_nCount;
    // m_nCount is taken as stored and is not checked against the length of the chain that is read.
    m_pFirst = static_cast<TestService*>(ar.ReadObject(RUNTIME_CLASS(TestService)));
    m_pLast = static_cast<TestService*>(ar.ReadObject(RUNTIME_CLASS(TestService)));
  }
}

TestService::~TestService() {
  DeleteChain(m_pNext, [](TestService* p) -> TestService*& { return p->m_pNext; });
}

void TestService::Serialize(CArchive& ar) {
  ar.MapObject(this);
  ar.GetObjectSchema();
  if (ar.IsStoring()) {
    ar << m_strName;
    // m_bNestedForm is not stored, and the load below always uses ReadTailObject. The reader must
    // therefore take a next reference written in either form, and loaded elements keep the default
    // tail form.
    if (m_bNestedForm) {
      ar.WriteObject(m_pNext);
    } else {
      ar.WriteTailObject(m_pNext);
    }
  } else {
    ar >> m_strName;
    ar.ReadTailObject(m_pNext);
  }
}

TLink::~TLink() {
  DeleteChain(m_pNext, [](TLink* p) -> TLink*& { return p->m_pNext; });
}

void TLink::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << m_dwValue;
    if (m_bNestedForm) {
      ar.WriteObject(m_pNext);
    } else {
      ar.WriteTailObject(m_pNext);
    }
  } else {
    ar >> m_dwValue;
    // Unlike TestService, this record neither registers itself nor asks for its schema.
    ar.ReadTailObject(m_pNext);
  }
}

TNode::~TNode() {
  DeleteChain(m_pChild, [](TNode* p) -> TNode*& { return p->m_pChild; });
}

void TNode::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    // The child precedes m_dwValue, and the load below keeps that order.
    ar << m_pChild << m_dwValue;
  } else {
    ar.ReadOwnedObject(m_pChild);
    ar >> m_dwValue;
  }
}

TTreeNode::~TTreeNode() {
  // Deleting a node also deletes every sibling after it, not only its subtree, because
  // m_pNextSibling is owned as well.
  std::vector<TTreeNode*> owned;
  auto detach = [&owned](TTreeNode* p) {
    for (TTreeNode** link : {&p->m_pNextSibling, &p->m_pFirstChild}) {
      if (*link != nullptr) owned.push_back(*link);
      *link = nullptr;
    }
  };
  detach(this);
  while (!owned.empty()) {
    TTreeNode* p = owned.back();
    owned.pop_back();
    // Each node's two links are moved onto the vector and cleared before the delete, so its own
    // destructor finds nothing to delete. For example, with root R holding children A then B,
    // owned becomes [A]. A then yields B and A's child, and each is deleted in turn.
    detach(p);
    delete p;
  }
}

TTreeNode* TTreeNode::AddChild(DWORD dwId) {
  auto* pChild = new TTreeNode;
  pChild->m_dwId = dwId;
  pChild->m_pParent = this;
  // Copying the flag lets a tree built under a nested root store in nested form at every node.
  pChild->m_bNestedForm = m_bNestedForm;
  TTreeNode** ppLink = &m_pFirstChild;
  while (*ppLink != nullptr) ppLink = &(*ppLink)->m_pNextSibling;
  *ppLink = pChild;
  return pChild;
}

void TTreeNode::Serialize(CArchive& ar) {
  if (ar.IsLoading()) {
    // Loading is always iterative: both store forms produce the same record order, so one reader
    // serves both.
    LoadIteratively(ar);
  } else if (m_bNestedForm) {
    SerializeFields(ar);
    // operator<< on the sibling and the child recurses into their Serialize, one stack frame per
    // node.
    ar << m_pNextSibling << m_pFirstChild;
  } else {
    StoreIteratively(ar);
  }
}

void TTreeNode::SerializeFields(CArchive& ar) {
  if (ar.IsStoring()) {
    // m_pParent is written as a reference; it is null on the root.
    ar << m_dwId << m_pParent;
  } else {
    ar >> m_dwId;
    CArchive::LoadedRef parent = ar.ReadObjectHeader(RUNTIME_CLASS(TTreeNode));
    // The parent must be an object already read. A parent met here for the first time would have
    // no owner, so it is deleted and the load rejected.
    if (parent.bNew) {
      delete parent.pObject;
      throw CArchiveException(CArchiveException::badIndex);
    }
    m_pParent = static_cast<TTreeNode*>(parent.pObject);
  }
}

// The nested form writes a node's fields, then its next sibling's whole record,
// then its first child's. Here the nodes whose first-child reference is still
// due wait on a stack, so the sibling chain is followed by a loop.
void TTreeNode::StoreIteratively(CArchive& ar) {
  std::vector<TTreeNode*> childDue;
  TTreeNode* p = this;
  for (;;) {
    p->SerializeFields(ar);
    childDue.push_back(p);
    // WriteObjectHeader answering true means a new record was started, and its fields are written
    // next. Otherwise it wrote a null or a back reference and nothing follows. For R with children
    // A and B, the order is R, R's sibling (null), A, B, B's sibling (null), B's child (null), and
    // then A's child (null).
    if (ar.WriteObjectHeader(p->m_pNextSibling)) {
      p = p->m_pNextSibling;
      continue;
    }
    for (;;) {
      if (childDue.empty()) return;
      TTreeNode* pParent = childDue.back();
      childDue.pop_back();
      if (ar.WriteObjectHeader(pParent->m_pFirstChild)) {
        p = pParent->m_pFirstChild;
        break;
      }
    }
  }
}

void TTreeNode::LoadIteratively(CArchive& ar) {
  std::vector<TTreeNode*> childDue;
  TTreeNode* p = this;
  for (;;) {
    p->SerializeFields(ar);
    childDue.push_back(p);
    // Each new header's object becomes owned by the link that reads it. A rejected header throws
    // before the link is set.
    p->m_pNextSibling = OwnedTarget<TTreeNode>(ar.ReadObjectHeader(RUNTIME_CLASS(TTreeNode)));
    if (p->m_pNextSibling != nullptr) {
      p = p->m_pNextSibling;
      continue;
    }
    for (;;) {
      if (childDue.empty()) return;
      TTreeNode* pParent = childDue.back();
      childDue.pop_back();
      // Child references are read in the reverse order of the fields, the last node read first,
      // exactly as StoreIteratively wrote them.
      pParent->m_pFirstChild = OwnedTarget<TTreeNode>(ar.ReadObjectHeader(RUNTIME_CLASS(TTreeNode)));
      if (pParent->m_pFirstChild != nullptr) {
        p = pParent->m_pFirstChild;
        break;
      }
    }
  }
}
